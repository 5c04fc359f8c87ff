/*
 * Backs the Writing page: the Rire Mode switch, the cycle of output languages with its manager
 * sheet, and the profile's native language with its picker sheet. appear() has to run once a main
 * window is attached. It creates the native-language saver, connects the AppState, AuthManager and
 * language-cache signals, and starts a refresh of the cache. While no cache has been handed in,
 * every list reads the built-in catalogue. The output-language sheet edits a draft that is copied
 * from the configuration and saved through the cache. The native language is held in
 * m_profileLanguage, sent through the saver when it changes, and refreshed from the profile only
 * while no send is in flight.
 */
#include "main/WritingPageModel.h"

#include "core/AppState.h"
#include "core/AuthManager.h"
#include "core/LanguageConfigurationCache.h"
#include "core/PromptTemplateCache.h"
#include "main/NativeLanguageSaver.h"
#include "main/WritingRules.h"
#include "onboarding/SignInViewModel.h"
#include "ui/DesignTokens.h"

namespace Velmo {

namespace {

// The built-in catalogue stands in while the application has handed in no cache.
const OutputLanguageConfiguration &builtInWritingConfiguration()
{
    // Built once on first use and kept for the program's life, so the reference returned below
    // stays valid for every caller.
    static const OutputLanguageConfiguration configuration = LanguageConfigurationCache::builtInConfiguration();
    return configuration;
}

// One language as the view reads it: its id, its short label and its name in the given locale.
// Callers insert their own keys on top of this map.
QVariantMap languageChoice(const OutputLanguageOption &option, const LocaleInfo &locale)
{
    return {{QStringLiteral("id"), option.id},
            {QStringLiteral("shortLabel"), option.shortLabel},
            {QStringLiteral("name"), option.localizedDisplayName(locale)}};
}

} // namespace

// The Rire Mode signal is handed to the base page model at construction; the page's own reaction
// to it is connected in appear().
WritingPageModel::WritingPageModel(QObject *parent)
    : MainPageModel({&AppState::diraModeEnabledChanged}, parent)
{
}

WritingPageModel::~WritingPageModel() = default;

void WritingPageModel::appear()
{
    // With no main window yet it returns without setting m_appeared, so a later call can still do
    // the setup; once it has run, further calls do nothing.
    if (m_appeared || !mainWindow())
        return;
    m_appeared = true;
    MainWindowModel &window = *mainWindow();
    // The saver is built from the window's auth and clock and owned by this page, so it lives only
    // as long as the page model.
    m_saver = std::make_unique<NativeLanguageSaver>(window.auth(), window.clock());
    // Each change of the saver's status reaches the view through changed(), which is how the save
    // banner updates.
    connect(m_saver.get(), &NativeLanguageSaver::statusChanged, this, &WritingPageModel::changed);
    connect(&window.appState(), &AppState::diraModeEnabledChanged, this, &WritingPageModel::diraModeChanged);

    // Loading the stored value is not a change of it: nothing is saved. A save started
    // from an earlier visit of the page may still be on its way: its answer updates the
    // profile, and the page shows what the profile then holds.
    m_profileLanguage = window.auth().nativeLanguage().value_or(QString());
    // Profile changes made elsewhere arrive in profileNativeLanguageChanged, which holds back
    // while this page's own saves are sending.
    connect(&window.auth(), &AuthManager::nativeLanguageChanged, this, &WritingPageModel::profileNativeLanguageChanged);
    // May be null. configuration() then keeps answering from the built-in catalogue.
    m_languages = window.languages();
    if (m_languages) {
        connect(m_languages, &LanguageConfigurationCache::configurationChanged, this, &WritingPageModel::changed);
        // The refresh runs on the main executor. The guarded pointer turns it into a no-op if the
        // cache is gone before the task runs. The first argument is false here, where
        // diraModeChanged passes true.
        spawnTask(Executor::main(), [cache = QPointer(m_languages)](CancellationToken token) -> QCoro::Task<void> {
            if (cache)
                co_await cache->refresh(false, token);
        });
    }
    // Tells the view to read everything again now that the saver, the profile value and the cache
    // are in place.
    Q_EMIT changed();
}

const OutputLanguageConfiguration &WritingPageModel::configuration() const
{
    // Every list on the page reads through here, so all of them move from the built-in catalogue
    // to the cache's configuration at the same moment.
    return m_languages ? m_languages->configuration() : builtInWritingConfiguration();
}

OutputLanguageList WritingPageModel::suggestions() const
{
    // Suggestions are taken from the configured languages, using ids derived from the current
    // locale.
    return suggestedOutputLanguages(configuration().languages,
                                    LanguageConfigurationCache::suggestedLanguageIDs(LocaleInfo::current()));
}

// The page

bool WritingPageModel::diraModeEnabled() const
{
    // Reads false before a main window exists.
    return appState() && appState()->diraModeEnabled();
}

void WritingPageModel::setDiraModeEnabled(bool enabled)
{
    // Writes straight through to AppState; nothing is stored on the page, and it does nothing
    // without a main window.
    if (mainWindow())
        mainWindow()->appState().setDiraModeEnabled(enabled);
}

void WritingPageModel::diraModeChanged()
{
    // Switching Rire Mode on fetches its prompt template again, whatever its age.
    PromptTemplateCache *templates = mainWindow() ? mainWindow()->promptTemplates() : nullptr;
    // Only switching Rire Mode on triggers a refresh. Switching it off, or having no template
    // cache, leaves the cache alone.
    if (!templates || !diraModeEnabled())
        return;
    // Captures the raw cache pointer and returns its refresh task; true asks for a fetch whatever
    // the template's age.
    spawnTask(Executor::main(), [templates](CancellationToken token) { return templates->refresh(true, token); });
}

QVariantList WritingPageModel::cycleLanguages() const
{
    const OutputLanguageConfiguration &current = configuration();
    const LocaleInfo locale = LocaleInfo::current();
    QVariantList list;
    // The cycle as the configuration holds it now, chosen by preferredOptions from the configured
    // languages and the user's preferred output languages. This is not the draft being edited in
    // the sheet.
    for (const OutputLanguageOption &option : OutputLanguageConfiguration::preferredOptions(
             current.languages, current.userPreferences.preferredOutputLanguages))
        list.append(languageChoice(option, locale));
    return list;
}

QString WritingPageModel::nativeLanguageName() const
{
    // Names the page's held value, not the profile's, so a pick appears at once while its save is
    // still in flight.
    return nativeLanguageDisplayName(m_profileLanguage, configuration().languages, LocaleInfo::current());
}

QVariantMap WritingPageModel::saveStatusBanner() const
{
    // Builds a visible banner map. The tone reaches the view as an int, and the action title
    // defaults to empty.
    const auto banner = [](const QString &message, const QString &icon, DesignTokens::Tone tone,
                           const QString &actionTitle = {}) {
        return QVariantMap{{QStringLiteral("visible"), true},
                           {QStringLiteral("message"), message},
                           {QStringLiteral("icon"), icon},
                           {QStringLiteral("tone"), int(tone)},
                           {QStringLiteral("actionTitle"), actionTitle}};
    };
    // With no saver yet (before appear), the status reads as idle and the banner stays hidden.
    switch (m_saver ? m_saver->status() : NativeLanguageSaver::Status::idle) {
    case NativeLanguageSaver::Status::idle:
        break;
    case NativeLanguageSaver::Status::saving:
        //% "Saving…"
        return banner(qtTrId("profile.saving"), QStringLiteral("arrow.triangle.2.circlepath"), DesignTokens::Info);
    case NativeLanguageSaver::Status::saved:
        //% "Saved"
        return banner(qtTrId("profile.saved"), {}, DesignTokens::Success);
    // A failed save shows the saver's own message together with a Retry title.
    case NativeLanguageSaver::Status::failed:
        //% "Retry"
        return banner(m_saver->failureMessage(), {}, DesignTokens::Error, qtTrId("action.retry"));
    }
    // Idle ends up here: the view gets only visible set to false.
    return {{QStringLiteral("visible"), false}};
}

// The output-language manager sheet

void WritingPageModel::openLanguageManager()
{
    // Each opening starts from a fresh draft of the current configuration and resets the search,
    // the show-all toggle and any old save failure, so an edit that was dismissed leaves nothing
    // behind.
    m_draft = OutputLanguageDraft::forCycle(configuration());
    m_languageSearchText.clear();
    m_showingAllOutputLanguages = false;
    m_languageSaveFailure.clear();
    m_showingLanguageManager = true;
    Q_EMIT changed();
}

void WritingPageModel::closeLanguageManager()
{
    // Closing keeps the draft in memory, but the next opening replaces it.
    m_showingLanguageManager = false;
    Q_EMIT changed();
}

void WritingPageModel::toggleOutputLanguage(const QString &id)
{
    const auto option = OutputLanguageConfiguration::option(id, configuration().languages);
    // Only an entry whose id matches exactly and whose kind is language can be toggled. An id that
    // option() resolves in another form, and every other kind, is ignored.
    if (!option || option->id != id || option->kind != OutputLanguageKind::language)
        return;
    m_draft.toggle(*option);
    Q_EMIT changed();
}

void WritingPageModel::removeCycleEntry(const QString &id)
{
    const auto option = OutputLanguageConfiguration::option(id, configuration().languages);
    // Locked entries stay in the draft. An id with no configured option passes this check, so
    // chips for languages that have left the catalogue can still be removed.
    if (option && option->locked)
        return;
    m_draft.remove(id);
    Q_EMIT changed();
}

void WritingPageModel::toggleAllOutputLanguages()
{
    m_showingAllOutputLanguages = !m_showingAllOutputLanguages;
    Q_EMIT changed();
}

void WritingPageModel::setLanguageSearchText(const QString &text)
{
    // Unchanged text emits nothing, so re-sending the same value does not rebuild the lists.
    if (m_languageSearchText == text)
        return;
    m_languageSearchText = text;
    Q_EMIT changed();
}

void WritingPageModel::saveLanguagePreferences()
{
    // Repeated presses are ignored while a save runs; languageSaveEnded clears the flag.
    if (m_isSavingLanguagePreferences)
        return;
    m_isSavingLanguagePreferences = true;
    m_languageSaveFailure.clear();
    Q_EMIT changed();
    // The draft list is copied into the task when the save starts, so edits made while it runs are
    // not part of this save. Both pointers are guarded: a missing cache becomes a configMissing
    // failure, and if the page is gone by the end, the report is skipped.
    spawnTask(Executor::main(), [self = QPointer(this), cache = QPointer(m_languages),
                                 list = m_draft.listToSave()](CancellationToken token) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            if (!cache)
                throw VelmoError::configMissing(QStringLiteral("output languages"));
            std::optional<QString> noDefaultLanguage; // sent as absent, not as "auto"
            co_await cache->savePreferences(list, std::move(noDefaultLanguage), token);
        } catch (...) {
            // Any exception is caught here and handed to languageSaveEnded instead of leaving the
            // task.
            failure = std::current_exception();
        }
        if (self)
            self->languageSaveEnded(failure);
    });
}

void WritingPageModel::languageSaveEnded(std::exception_ptr failure)
{
    // A failure keeps the sheet open and shows its message; a success closes the sheet. In both
    // cases the saving flag clears, so another save can start.
    if (failure) {
        //% "Couldn’t save your output languages. %1"
        m_languageSaveFailure = qtTrId("settings.language.saveFailed").arg(failureText(failure, QString())).trimmed();
    } else {
        m_showingLanguageManager = false;
    }
    m_isSavingLanguagePreferences = false;
    Q_EMIT changed();
}

QString WritingPageModel::managerSubtitle() const
{
    //% "Pick up to %1 languages Shift cycles through. Auto always stays first."
    return qtTrId("settings.language.manage.subtitle").arg(OutputLanguageDraft::limit);
}

// For example, three drafted entries with a limit of five read "3/5".
QString WritingPageModel::countText() const
{
    //% "%1/%2"
    return qtTrId("settings.language.count").arg(m_draft.count()).arg(OutputLanguageDraft::limit);
}

QVariantList WritingPageModel::cycleChips() const
{
    const LocaleInfo locale = LocaleInfo::current();
    const OutputLanguageList &languages = configuration().languages;
    QVariantList chips;
    // Walks the draft in its own order, so the chips show the cycle as it would be saved.
    for (const QString &id : m_draft.ids()) {
        // An id the configuration still offers becomes a pressable chip with an x to remove it. A
        // locked entry shows a lock instead and is disabled.
        if (const auto option = OutputLanguageConfiguration::option(id, languages)) {
            QVariantMap chip = languageChoice(*option, locale);
            // Keeps the draft's id even if option() found the entry under another form, so
            // removing the chip removes exactly what the draft holds.
            chip.insert(QStringLiteral("id"), id);
            chip.insert(QStringLiteral("locked"), option->locked);
            chip.insert(QStringLiteral("available"), true);
            chip.insert(QStringLiteral("enabled"), !option->locked);
            chip.insert(QStringLiteral("icon"), option->locked ? QStringLiteral("lock.fill") : QStringLiteral("xmark"));
            chips.append(chip);
            continue;
        }
        // Disabled since the draft was made: still counted, so it stays in sight and can go.
        const auto listed = std::find_if(languages.begin(), languages.end(),
                                         [&](const OutputLanguageOption &candidate) { return candidate.id == id; });
        chips.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("shortLabel"), listed != languages.end() ? listed->shortLabel
                                                                     : OutputLanguageOption::builtinShortLabel(id)},
            {QStringLiteral("name"), listed != languages.end() ? listed->localizedDisplayName(locale) : id},
            {QStringLiteral("locked"), false},
            {QStringLiteral("available"), false},
            {QStringLiteral("enabled"), true},
            {QStringLiteral("icon"), QStringLiteral("xmark")}});
    }
    return chips;
}

QVariantList WritingPageModel::outputLanguageChoices(const OutputLanguageList &options, ChoiceShape shape) const
{
    const LocaleInfo locale = LocaleInfo::current();
    QVariantList choices;
    for (const OutputLanguageOption &option : options) {
        const bool selected = m_draft.contains(option.id);
        QString icon = selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("plus.circle");
        // Only rows explain why an unselected entry cannot be added: a lock comes first, then a
        // slashed circle at the limit. Chips keep the plus icon.
        if (shape == ChoiceShape::row && !selected && option.locked)
            icon = QStringLiteral("lock.fill");
        else if (shape == ChoiceShape::row && !selected && m_draft.atLimit())
            icon = QStringLiteral("circle.slash");
        QVariantMap choice = languageChoice(option, locale);
        choice.insert(QStringLiteral("selected"), selected);
        // A selected entry stays enabled so it can be removed; an unselected one is enabled only
        // when there is room and it is not locked. For example, an unselected, unlocked row at the
        // limit gets enabled false, dimmed true and the circle.slash icon.
        choice.insert(QStringLiteral("enabled"), selected || (!m_draft.atLimit() && !option.locked));
        choice.insert(QStringLiteral("dimmed"), m_draft.atLimit() && !selected);
        choice.insert(QStringLiteral("icon"), icon);
        choices.append(choice);
    }
    return choices;
}

QVariantList WritingPageModel::suggestionChips() const
{
    // Chips use the locale suggestions, while rows use the full list filtered by the search text.
    return outputLanguageChoices(suggestions(), ChoiceShape::chip);
}

QVariantList WritingPageModel::languageRows() const
{
    return outputLanguageChoices(
        filteredOutputLanguages(configuration().languages, m_languageSearchText, LocaleInfo::current()),
        ChoiceShape::row);
}

QString WritingPageModel::statusLine() const
{
    // At the limit, the cycle preview gives way to the hint to remove a language.
    if (m_draft.atLimit()) {
        //% "Limit reached. Remove a language to add another."
        return qtTrId("settings.language.limitReached");
    }
    //% "Cycle preview: %1"
    return qtTrId("settings.language.preview")
        .arg(cyclePreviewText(m_draft.ids(), configuration().languages, LocaleInfo::current()));
}

// The native-language sheet

void WritingPageModel::openNativeLanguagePicker()
{
    // Each opening clears the search and the show-all toggle and leaves the held language as it
    // is.
    m_profileLanguageSearchText.clear();
    m_showingAllProfileLanguages = false;
    m_showingProfileLanguagePicker = true;
    Q_EMIT changed();
}

void WritingPageModel::closeNativeLanguagePicker()
{
    m_showingProfileLanguagePicker = false;
    Q_EMIT changed();
}

void WritingPageModel::selectProfileLanguage(const QString &id)
{
    const auto option = OutputLanguageConfiguration::option(id, configuration().languages);
    // Accepts only an id that matches a configured entry exactly. The picker closes before the
    // value is set, so the changed() from setProfileLanguage already shows it closed.
    if (!option || option->id != id)
        return;
    m_showingProfileLanguagePicker = false;
    setProfileLanguage(option->id);
}

void WritingPageModel::chooseProfileLanguage(const QString &id)
{
    // An empty id clears the language and saves that, like clearProfileLanguage, but leaves the
    // picker as it is.
    if (id.isEmpty()) {
        setProfileLanguage({});
        return;
    }
    // An arrow onto the language already chosen (in an older stored form too) chooses
    // nothing new: nothing is saved, and no "Saving…" is told.
    const auto option = OutputLanguageConfiguration::option(id, configuration().languages);
    // Sets only the canonical id, and only when isNativeLanguage does not already count it as the
    // held choice.
    if (option && option->id == id && !isNativeLanguage(m_profileLanguage, id))
        setProfileLanguage(option->id);
}

void WritingPageModel::clearProfileLanguage()
{
    m_showingProfileLanguagePicker = false;
    setProfileLanguage({});
}

void WritingPageModel::setProfileLanguage(const QString &value)
{
    // changed() is emitted even when the value is the same, but only a real change is saved.
    // Without a saver (before appear), the pick is shown but never sent.
    const bool changedValue = m_profileLanguage != value;
    m_profileLanguage = value;
    Q_EMIT changed();
    if (changedValue && m_saver)
        m_saver->save(m_profileLanguage);
}

void WritingPageModel::profileNativeLanguageChanged()
{
    // While this page's own picks are being sent, the newest pick stays shown; the profile
    // passes through the older ones on the way.
    if (m_saver && m_saver->isSending())
        return;
    // Once no send is running, the profile's stored value (empty when it has none) replaces the
    // held one only if the two differ.
    const QString stored = mainWindow() ? mainWindow()->auth().nativeLanguage().value_or(QString()) : QString();
    if (stored == m_profileLanguage)
        return;
    m_profileLanguage = stored;
    Q_EMIT changed();
}

void WritingPageModel::retryProfileLanguageSave()
{
    // Resends whatever the page holds now, which can be newer than the value whose send failed.
    if (m_saver)
        m_saver->save(m_profileLanguage);
}

void WritingPageModel::toggleAllProfileLanguages()
{
    m_showingAllProfileLanguages = !m_showingAllProfileLanguages;
    Q_EMIT changed();
}

void WritingPageModel::setProfileLanguageSearchText(const QString &text)
{
    if (m_profileLanguageSearchText == text)
        return;
    m_profileLanguageSearchText = text;
    Q_EMIT changed();
}

QVariantList WritingPageModel::nativeLanguageChoices(const OutputLanguageList &options) const
{
    const LocaleInfo locale = LocaleInfo::current();
    QVariantList choices;
    for (const OutputLanguageOption &option : options) {
        QVariantMap choice = languageChoice(option, locale);
        // Uses isNativeLanguage rather than plain equality, so a held id in an older stored form
        // still shows as checked.
        const bool selected = isNativeLanguage(m_profileLanguage, option.id);
        choice.insert(QStringLiteral("selected"), selected);
        // Native choices have no limit, so each one stays enabled and undimmed; unselected ones
        // carry no icon.
        choice.insert(QStringLiteral("enabled"), true);
        choice.insert(QStringLiteral("dimmed"), false);
        choice.insert(QStringLiteral("icon"), selected ? QStringLiteral("checkmark.circle.fill") : QString());
        choices.append(choice);
    }
    return choices;
}

QVariantList WritingPageModel::nativeChips() const
{
    // Uses the same locale suggestions as the output sheet, with the native selection rule
    // applied.
    return nativeLanguageChoices(suggestions());
}

QVariantList WritingPageModel::nativeRows() const
{
    // Filtered by the picker's own search text, which is kept apart from the output sheet's.
    return nativeLanguageChoices(
        filteredOutputLanguages(configuration().languages, m_profileLanguageSearchText, LocaleInfo::current()));
}

} // namespace Velmo
