// The Writing page and its two sheets: the output languages Shift cycles through (with the
// manager sheet's draft), the native language kept in the profile (with its sheet and the
// save banner) and the Rire Mode switch. Every state both sheets share lives here; the
// rules are in OutputLanguageDraft and WritingRules. Main thread.
#pragma once

#include "main/MainPageModel.h"
#include "main/OutputLanguageDraft.h"

#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace Velmo {

class LanguageConfigurationCache;
class NativeLanguageSaver;

class WritingPageModel : public MainPageModel {
    Q_OBJECT
    QML_ELEMENT

    // The page.
    Q_PROPERTY(bool diraModeEnabled READ diraModeEnabled WRITE setDiraModeEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList cycleLanguages READ cycleLanguages NOTIFY changed)
    Q_PROPERTY(QString nativeLanguageName READ nativeLanguageName NOTIFY changed)
    Q_PROPERTY(bool nativeLanguageSet READ nativeLanguageSet NOTIFY changed)
    Q_PROPERTY(QVariantMap saveStatusBanner READ saveStatusBanner NOTIFY changed)
    // The output-language manager sheet.
    Q_PROPERTY(bool showingLanguageManager READ showingLanguageManager NOTIFY changed)
    Q_PROPERTY(QString managerSubtitle READ managerSubtitle CONSTANT)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(bool atLimit READ atLimit NOTIFY changed)
    Q_PROPERTY(QVariantList cycleChips READ cycleChips NOTIFY changed)
    Q_PROPERTY(QVariantList suggestionChips READ suggestionChips NOTIFY changed)
    Q_PROPERTY(QVariantList languageRows READ languageRows NOTIFY changed)
    Q_PROPERTY(bool showingAllOutputLanguages READ showingAllOutputLanguages NOTIFY changed)
    Q_PROPERTY(QString languageSearchText READ languageSearchText WRITE setLanguageSearchText NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool isSavingLanguagePreferences READ isSavingLanguagePreferences NOTIFY changed)
    Q_PROPERTY(QString languageSaveFailure READ languageSaveFailure NOTIFY changed)
    // The native-language sheet.
    Q_PROPERTY(bool showingProfileLanguagePicker READ showingProfileLanguagePicker NOTIFY changed)
    Q_PROPERTY(QString profileLanguage READ profileLanguage NOTIFY changed)
    Q_PROPERTY(QVariantList nativeChips READ nativeChips NOTIFY changed)
    Q_PROPERTY(QVariantList nativeRows READ nativeRows NOTIFY changed)
    Q_PROPERTY(bool showingAllProfileLanguages READ showingAllProfileLanguages NOTIFY changed)
    Q_PROPERTY(QString profileLanguageSearchText READ profileLanguageSearchText WRITE setProfileLanguageSearchText
                   NOTIFY changed)

public:
    explicit WritingPageModel(QObject *parent = nullptr);
    ~WritingPageModel() override;

    // The page is shown: loads the native language from the profile (and follows it from
    // now on, except while this page's own choice is on its way), starts a catalogue
    // refresh (skipped by the cache while fresh) and follows Rire Mode changes from now on.
    Q_INVOKABLE void appear();

    bool diraModeEnabled() const;
    void setDiraModeEnabled(bool enabled);
    // {id, shortLabel, name} for each language of the current cycle, Auto first.
    QVariantList cycleLanguages() const;
    QString nativeLanguageName() const;
    bool nativeLanguageSet() const { return !m_profileLanguage.isEmpty(); }
    // {visible, message, icon, tone, actionTitle}: the native-language save's outcome.
    QVariantMap saveStatusBanner() const;

    // The manager sheet: the draft starts from the current cycle each time it opens.
    Q_INVOKABLE void openLanguageManager();
    Q_INVOKABLE void closeLanguageManager();
    Q_INVOKABLE void toggleOutputLanguage(const QString &id);
    // A cycle chip's action: a locked entry stays.
    Q_INVOKABLE void removeCycleEntry(const QString &id);
    Q_INVOKABLE void toggleAllOutputLanguages();
    // Sends the draft (Auto first, five at most); the sheet closes once the backend took it
    // and stays open with the draft and the failure's text when it did not.
    Q_INVOKABLE void saveLanguagePreferences();

    bool showingLanguageManager() const { return m_showingLanguageManager; }
    const OutputLanguageDraft &draft() const { return m_draft; }
    QString managerSubtitle() const;
    QString countText() const;
    bool atLimit() const { return m_draft.atLimit(); }
    // {id, shortLabel, name, locked, available, enabled, icon} per draft entry; an entry
    // whose language is no longer enabled is shown as unavailable and can be removed.
    QVariantList cycleChips() const;
    // {id, shortLabel, name, selected, enabled, dimmed, icon} per suggested or listed language.
    QVariantList suggestionChips() const;
    QVariantList languageRows() const;
    bool showingAllOutputLanguages() const { return m_showingAllOutputLanguages; }
    const QString &languageSearchText() const { return m_languageSearchText; }
    void setLanguageSearchText(const QString &text);
    QString statusLine() const;
    bool isSavingLanguagePreferences() const { return m_isSavingLanguagePreferences; }
    const QString &languageSaveFailure() const { return m_languageSaveFailure; }

    // The native-language sheet: a pick closes it; a changed value is saved.
    Q_INVOKABLE void openNativeLanguagePicker();
    Q_INVOKABLE void closeNativeLanguagePicker();
    Q_INVOKABLE void selectProfileLanguage(const QString &id);
    Q_INVOKABLE void clearProfileLanguage();
    // An arrow's move among the chips: the language (none for an empty `id`) is chosen and
    // saved, and the sheet stays open for the next move.
    Q_INVOKABLE void chooseProfileLanguage(const QString &id);
    Q_INVOKABLE void toggleAllProfileLanguages();
    // The banner's Retry: sends the same value again.
    Q_INVOKABLE void retryProfileLanguageSave();

    bool showingProfileLanguagePicker() const { return m_showingProfileLanguagePicker; }
    const QString &profileLanguage() const { return m_profileLanguage; }
    // The same fields per suggested or listed language; every one can be picked.
    QVariantList nativeChips() const;
    QVariantList nativeRows() const;
    bool showingAllProfileLanguages() const { return m_showingAllProfileLanguages; }
    const QString &profileLanguageSearchText() const { return m_profileLanguageSearchText; }
    void setProfileLanguageSearchText(const QString &text);

private:
    const OutputLanguageConfiguration &configuration() const;
    OutputLanguageList suggestions() const;
    // Chips and rows show a language's state with different icons.
    enum class ChoiceShape { chip, row };
    QVariantList outputLanguageChoices(const OutputLanguageList &options, ChoiceShape shape) const;
    QVariantList nativeLanguageChoices(const OutputLanguageList &options) const;
    void diraModeChanged();
    void setProfileLanguage(const QString &value);
    void profileNativeLanguageChanged();
    void languageSaveEnded(std::exception_ptr failure);

    bool m_appeared = false;
    LanguageConfigurationCache *m_languages = nullptr;
    std::unique_ptr<NativeLanguageSaver> m_saver;

    bool m_showingLanguageManager = false;
    OutputLanguageDraft m_draft;
    QString m_languageSearchText;
    bool m_showingAllOutputLanguages = false;
    bool m_isSavingLanguagePreferences = false;
    QString m_languageSaveFailure;

    bool m_showingProfileLanguagePicker = false;
    QString m_profileLanguage;
    QString m_profileLanguageSearchText;
    bool m_showingAllProfileLanguages = false;
};

} // namespace Velmo
