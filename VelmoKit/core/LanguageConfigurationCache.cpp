/*
 * Holds the output-language configuration. It starts from the stored copy, or from the built-in
 * one when no usable copy exists, and fetches from the backend when stale. It also saves the
 * user's preferences back, and every change emits configurationChanged and rewrites the store.
 * Each fetch and save takes an increasing sequence number: an answer is dropped after
 * clearUserPreferences or when a later save has already applied. A language choice made during
 * onboarding that the backend has not accepted yet is kept in the store and laid over every
 * configuration applied, until a save succeeds. The locale helpers rank suggested language ids by
 * region first, then by language.
 */
#include "core/LanguageConfigurationCache.h"

#include "core/StoredTimestamp.h"

#include "core/OutputLanguage.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace Velmo {

namespace {

// The same path serves the GET in refresh and the POST in savePreferences.
const QString apiPath = QStringLiteral("/api/output-languages");

// Appends the identifiers the list does not hold yet.
void appendMissing(QStringList &list, const QStringList &identifiers)
{
    // Keeps the list's order and the first occurrence of each id, so earlier sources rank higher.
    for (const QString &id : identifiers)
        if (!list.contains(id))
            list.append(id);
}

QStringList candidatesForRegion(const QString &region)
{
    // The first candidates for a region code; value() returns an empty list for a region that is
    // not listed.
    static const QHash<QString, QStringList> table = {
        {"HK", {"yue-Hant", "en", "zh-Hans"}}, {"MO", {"yue-Hant", "en", "zh-Hans"}},
        {"TW", {"zh-Hant", "en"}},             {"CN", {"zh-Hans", "en"}},
        {"SG", {"zh-Hans", "en"}},             {"JP", {"ja", "en"}},
        {"KR", {"ko", "en"}},                  {"FR", {"fr", "en"}},
        {"DE", {"de", "en"}},                  {"AT", {"de", "en"}},
        {"CH", {"de", "en"}},                  {"ES", {"es", "en"}},
        {"IT", {"it", "en"}},                  {"BR", {"pt-BR", "en"}},
        {"PT", {"pt-BR", "en"}},               {"RU", {"ru", "en"}},
        {"TH", {"th", "en"}},                  {"VN", {"vi", "en"}},
        {"ID", {"id", "en"}},                  {"IN", {"hi", "en"}},
        {"SA", {"ar", "en"}},                  {"AE", {"ar", "en"}},
        {"EG", {"ar", "en"}},
    };
    return table.value(region);
}

// Maps a locale language to catalogue ids. zh orders its two scripts by the locale's script, yue
// and pt go to their single variant, and any other code passes through as-is, even when the
// catalogue has no such id. For example, zh with script Hant gives zh-Hant and then zh-Hans.
QStringList candidatesForLanguage(const LocaleInfo &locale)
{
    const QString &language = locale.languageCode;
    if (language.isEmpty())
        return {};
    if (language == QLatin1String("zh"))
        return locale.scriptCode == QLatin1String("Hant") ? QStringList{"zh-Hant", "zh-Hans"}
                                                           : QStringList{"zh-Hans", "zh-Hant"};
    if (language == QLatin1String("yue"))
        return {"yue-Hant"};
    if (language == QLatin1String("pt"))
        return {"pt-BR"};
    return {language};
}

} // namespace

// The constructor only reads the store; nothing is fetched until refresh is called.
LanguageConfigurationCache::LanguageConfigurationCache(PreferenceStore &store, APIClient &client, Clock &clock,
                                                       QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_client(client)
    , m_clock(clock)
    , m_configuration(loadCached().value_or(builtInConfiguration()))
{
}

OutputLanguageConfiguration LanguageConfigurationCache::builtInConfiguration()
{
    // Version minimumCompatibleVersion, so a copy stored from this configuration still passes
    // loadCached. The default preferences are auto, zh-Hans, en and yue-Hant, with auto as the
    // default language.
    return {minimumCompatibleVersion,
            OutputLanguageConfiguration::builtInLanguages(),
            {{"auto", "zh-Hans", "en", "yue-Hant"}, QStringLiteral("auto")}};
}

std::optional<OutputLanguageConfiguration> LanguageConfigurationCache::loadCached() const
{
    const std::optional<QString> version = m_store.string(versionKey);
    // A missing version, or one that compares below the minimum by code point, means the stored
    // copy is ignored.
    if (!version || compareByCodePoint(*version, minimumCompatibleVersion) < 0)
        return std::nullopt;
    const std::optional<QByteArray> data = m_store.data(configurationKey);
    if (!data)
        return std::nullopt;
    auto configuration = OutputLanguageConfiguration::fromJsonData(*data);
    // A copy without languages was never written by apply(); it is damaged.
    if (!configuration || configuration->languages.isEmpty())
        return std::nullopt;
    return configuration;
}

bool LanguageConfigurationCache::isStale() const
{
    return isStoredTimestampStale(m_store, fetchedAtKey, m_clock, maxTTL);
}

QCoro::Task<void> LanguageConfigurationCache::refresh(bool force, CancellationToken token)
{
    if (!force && !isStale())
        co_return;
    // The number is taken before the first await, so it reflects when this fetch started rather
    // than when it answered.
    const quint64 sequence = ++m_sequence;
    std::optional<OutputLanguageConfiguration> answer;
    try {
        BackendRequest request = co_await m_client.makeRequest(apiPath, "GET", true, token);
        answer = co_await m_client.sendDecodable<OutputLanguageConfiguration>(std::move(request), token);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // Not signed in, offline, an error status or an answer that does not decode: keep
        // the configuration and the stored copy, and leave the fetch time so the next
        // refresh tries again.
        co_return;
    }
    // Drops the answer if preferences were cleared meanwhile or a save that started later has
    // already applied, so a fetch that started earlier cannot overwrite newer choices.
    if (isDiscarded(sequence) || m_lastAppliedSave > sequence)
        co_return;
    // apply also writes the fetch time, so refresh(false) skips fetching until isStale says the
    // cache is stale again.
    apply(*answer);
    // The backend answers again: the onboarding's choice it missed goes now.
    if (unsavedOnboardingChoice())
        co_await sendUnsavedOnboardingChoice(token);
}

QCoro::Task<void> LanguageConfigurationCache::savePreferences(QStringList preferred,
                                                              std::optional<QString> defaultLanguage,
                                                              CancellationToken token)
{
    SaveOutputLanguagePreferencesRequest body;
    body.preferredOutputLanguages =
        OutputLanguageConfiguration::effectivePreferredIDs(preferred, m_configuration.languages);
    if (defaultLanguage)
        body.configuredDefaultOutputLanguage = OutputLanguage::normalizeID(*defaultLanguage);

    const quint64 sequence = ++m_sequence;
    // Unlike refresh, this lets errors reach the caller; the sequence number is taken before the
    // await for the same ordering rule.
    const auto answer = co_await m_client.postJSON<OutputLanguageConfiguration>(apiPath, body, true, token);
    // An earlier save answering after a later one does not undo it.
    if (isDiscarded(sequence) || m_lastAppliedSave > sequence)
        co_return;
    // Recorded so that earlier saves and fetches that answer afterwards are dropped.
    m_lastAppliedSave = sequence;
    // The cycle the backend took replaces any the onboarding kept.
    m_store.remove(unsavedOnboardingChoiceKey);
    apply(answer);
}

QCoro::Task<void> LanguageConfigurationCache::seedOnboardingDefaultsIfNeeded(LocaleInfo locale, CancellationToken token)
{
    if (m_store.boolValue(onboardingSeededKey))
        co_return;
    // Refreshing first makes the catalogue current before suggestions are filtered against it, and
    // the refresh may already send a kept choice.
    co_await refresh(false, token);
    if (m_store.boolValue(onboardingSeededKey))
        co_return; // the refresh sent the kept choice
    // The user's own choice, never the suggestion over it; while the backend refuses it,
    // it stays kept and the next call tries again.
    if (unsavedOnboardingChoice()) {
        co_await sendUnsavedOnboardingChoice(token);
        co_return;
    }
    // Used only when the user made no choice of their own.
    const QStringList suggested = onboardingDefaultLanguageIDs(locale);
    try {
        co_await savePreferences(suggested, QStringLiteral("auto"), token);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        co_return; // not marked: the next call tries again
    }
    // Marked only after the backend accepted the save, so a failed save is retried on the next
    // call.
    m_store.set(onboardingSeededKey, true);
}

void LanguageConfigurationCache::keepUnsavedOnboardingChoice(const QStringList &preferred)
{
    // Stored as a compact JSON array and applied locally at once; the fetch time is left alone, so
    // a stale cache still refreshes.
    m_store.set(unsavedOnboardingChoiceKey, QJsonDocument(QJsonArray::fromStringList(preferred)).toJson(QJsonDocument::Compact));
    m_configuration = withUnsavedChoice(m_configuration);
    Q_EMIT configurationChanged();
    store(m_configuration);
}

// Non-string entries are skipped; a missing, non-array or all-invalid value gives nullopt, so an
// empty choice is never sent.
std::optional<QStringList> LanguageConfigurationCache::unsavedOnboardingChoice() const
{
    const std::optional<QByteArray> data = m_store.data(unsavedOnboardingChoiceKey);
    if (!data)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*data);
    if (!document.isArray())
        return std::nullopt;
    QStringList choice;
    for (const QJsonValue &id : document.array())
        if (id.isString())
            choice.append(id.toString());
    if (choice.isEmpty())
        return std::nullopt;
    return choice;
}

// Replaces the preferences with the kept choice, filtered by effectivePreferredIDs against this
// configuration's languages, and sets auto as the default.
OutputLanguageConfiguration LanguageConfigurationCache::withUnsavedChoice(OutputLanguageConfiguration configuration) const
{
    if (const std::optional<QStringList> choice = unsavedOnboardingChoice()) {
        configuration.userPreferences.preferredOutputLanguages =
            OutputLanguageConfiguration::effectivePreferredIDs(*choice, configuration.languages);
        configuration.userPreferences.configuredDefaultOutputLanguage = OutputLanguage::auto_().rawValue;
    }
    return configuration;
}

// Returns true only when the backend accepted the choice. The stored choice is then removed by
// savePreferences, and the seeded flag is set here.
QCoro::Task<bool> LanguageConfigurationCache::sendUnsavedOnboardingChoice(CancellationToken token)
{
    const std::optional<QStringList> choice = unsavedOnboardingChoice();
    if (!choice)
        co_return false;
    try {
        co_await savePreferences(*choice, QStringLiteral("auto"), token);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        co_return false; // kept: the next answer from the backend brings the next try
    }
    m_store.set(onboardingSeededKey, true);
    co_return true;
}

// Rebuilds what the backend sent. An empty language list falls back to the built-in languages, and
// the preferred ids are filtered against the languages that result. The default language is
// normalized only when one was given. The kept onboarding choice is then laid on top.
void LanguageConfigurationCache::apply(const OutputLanguageConfiguration &configuration)
{
    OutputLanguageConfiguration applied;
    applied.version = configuration.version;
    applied.languages = configuration.languages.isEmpty() ? OutputLanguageConfiguration::builtInLanguages()
                                                          : configuration.languages;
    applied.userPreferences.preferredOutputLanguages = OutputLanguageConfiguration::effectivePreferredIDs(
        configuration.userPreferences.preferredOutputLanguages, applied.languages);
    if (configuration.userPreferences.configuredDefaultOutputLanguage)
        applied.userPreferences.configuredDefaultOutputLanguage =
            OutputLanguage::normalizeID(*configuration.userPreferences.configuredDefaultOutputLanguage);

    m_configuration = withUnsavedChoice(applied);
    Q_EMIT configurationChanged();
    store(m_configuration);
    // The fetch time is stamped for both fetched and saved answers, since both carry the full
    // configuration.
    m_store.set(fetchedAtKey, secondsSince1970(m_clock));
}

void LanguageConfigurationCache::store(const OutputLanguageConfiguration &configuration)
{
    m_store.set(configurationKey, configuration.toJsonData());
    m_store.set(versionKey, configuration.version);
}

void LanguageConfigurationCache::clearUserPreferences()
{
    // Every fetch and save started so far is discarded, so none of their answers can bring the old
    // preferences back.
    m_discardedThrough = m_sequence;
    m_store.remove(unsavedOnboardingChoiceKey);
    const OutputLanguagePreferences defaults = builtInConfiguration().userPreferences;
    OutputLanguageConfiguration cleared = m_configuration;
    cleared.userPreferences = {
        OutputLanguageConfiguration::effectivePreferredIDs(defaults.preferredOutputLanguages, cleared.languages),
        defaults.configuredDefaultOutputLanguage};
    m_configuration = cleared;
    Q_EMIT configurationChanged();
    store(cleared);
    // Also removes the fetch time, so the stored copy no longer counts as freshly fetched.
    m_store.remove(fetchedAtKey);
}

// Auto first, then suggested ids that are in the catalogue, without duplicates, until the list
// holds four, and English last if it is missing. For example, region HK suggests zh-Hans, en,
// yue-Hant, zh-Hant, which gives auto, zh-Hans, en, yue-Hant. JP gives auto, ja, en.
QStringList LanguageConfigurationCache::onboardingDefaultLanguageIDs(const LocaleInfo &locale) const
{
    const OutputLanguageList &languages = m_configuration.languages;
    const QString autoID = OutputLanguage::auto_().rawValue;
    QStringList list{autoID};
    for (const QString &id : suggestedLanguageIDs(locale)) {
        if (id == autoID)
            continue;
        if (list.size() >= 4)
            break;
        if (!OutputLanguageConfiguration::option(id, languages) || list.contains(id))
            continue;
        list.append(id);
    }
    const QString english = QStringLiteral("en");
    if (OutputLanguageConfiguration::option(english, languages) && !list.contains(english))
        list.append(english);
    return OutputLanguageConfiguration::effectivePreferredIDs(list, languages);
}

// Region candidates rank first, then language candidates, then English. For example, a TW locale
// with language zh and script Hant gives zh-Hant, en, zh-Hans.
QStringList LanguageConfigurationCache::candidateLanguageIDs(const LocaleInfo &locale)
{
    QStringList list;
    appendMissing(list, candidatesForRegion(locale.regionCode));
    appendMissing(list, candidatesForLanguage(locale));
    appendMissing(list, {"en"});
    return list;
}

QStringList LanguageConfigurationCache::suggestedLanguageIDs(const LocaleInfo &locale)
{
    // These regions use their own fixed order in place of candidateLanguageIDs.
    static const QHash<QString, QStringList> byRegion = {
        {"HK", {"zh-Hans", "en", "yue-Hant", "zh-Hant"}},
        {"MO", {"zh-Hans", "en", "yue-Hant", "zh-Hant"}},
        {"TW", {"zh-Hant", "zh-Hans", "en"}},
        {"CN", {"zh-Hans", "en", "zh-Hant"}},
        {"SG", {"zh-Hans", "en", "zh-Hant"}},
    };
    QStringList list = byRegion.contains(locale.regionCode) ? byRegion.value(locale.regionCode)
                                                            : candidateLanguageIDs(locale);
    // A Traditional Chinese locale always also gets zh-Hans, placed after whatever the region
    // gave.
    if (locale.languageCode == QLatin1String("zh") && locale.scriptCode == QLatin1String("Hant"))
        appendMissing(list, {"zh-Hans"});
    appendMissing(list, {"en"});
    return list;
}

QString LanguageConfigurationCache::displayName(const QString &languageID) const
{
    // Uses the system's current locale.
    return displayName(languageID, LocaleInfo::current());
}

QString LanguageConfigurationCache::displayName(const QString &languageID, const LocaleInfo &locale) const
{
    if (const auto option = OutputLanguageConfiguration::option(languageID, m_configuration.languages))
        return option->localizedDisplayName(locale);
    // An id that is not in the configuration falls back to the built-in short label.
    return OutputLanguageOption::builtinShortLabel(languageID);
}

} // namespace Velmo
