// The onboarding's language step: the language the user speaks (saved as the profile's
// native language) and the output languages Shift cycles through (saved as the user's
// output-language preferences), with the two picker sheets and the save run by Next.
// A save that fails keeps the user on the step with the reason shown and Retry; Next then
// goes on without it, the choices kept here.
// The flow owns the instance and calls stepAppeared() each time the step is shown and
// save() when Next is pressed on it. Main thread.
#pragma once

#include "core/LocaleInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class AuthManager;
class LanguageConfigurationCache;
class PreferenceStore;

class OnboardingLanguageSetup : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding flow")

    // Spoken half: the chips ({id, title, subtitle}), the choice, the picker and its rows.
    Q_PROPERTY(QString selectedSpokenLanguageID READ selectedSpokenLanguageID NOTIFY spokenChanged)
    Q_PROPERTY(QVariantList spokenChips READ spokenChips NOTIFY spokenChanged)
    Q_PROPERTY(bool spokenPickerOpen READ spokenPickerOpen NOTIFY spokenChanged)
    Q_PROPERTY(QString spokenSearchText READ spokenSearchText WRITE setSpokenSearchText NOTIFY spokenChanged)
    Q_PROPERTY(QVariantList spokenPickerRows READ spokenPickerRows NOTIFY spokenChanged)
    // Output half: the chips ({id, text, shortLabel, isAuto, selected, removable,
    // locked}), the picker rows ({id, shortLabel, title, subtitle, selected, enabled,
    // locked}), the counter "n/4" and the limit.
    Q_PROPERTY(QStringList selectedOutputLanguageIDs READ selectedOutputLanguageIDs NOTIFY outputChanged)
    Q_PROPERTY(QVariantList outputChips READ outputChips NOTIFY outputChanged)
    Q_PROPERTY(bool outputPickerOpen READ outputPickerOpen NOTIFY outputChanged)
    Q_PROPERTY(QString outputSearchText READ outputSearchText WRITE setOutputSearchText NOTIFY outputChanged)
    Q_PROPERTY(QVariantList outputPickerRows READ outputPickerRows NOTIFY outputChanged)
    Q_PROPERTY(QString outputCounterText READ outputCounterText NOTIFY outputChanged)
    Q_PROPERTY(bool outputAtLimit READ outputAtLimit NOTIFY outputChanged)
    // The save.
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString saveError READ saveError NOTIFY saveErrorChanged)

public:
    // `locale` is the interface locale the suggestions and names are made for.
    OnboardingLanguageSetup(AuthManager &auth, LanguageConfigurationCache &languages, PreferenceStore &preferences,
                            LocaleInfo locale, QObject *parent = nullptr);
    ~OnboardingLanguageSetup() override;

    // The step is shown: the choices are set up the first time, an earlier visit's failure
    // is forgotten, and the catalogue is refreshed (the cache skips a fresh one).
    void stepAppeared();

    // Saves the spoken language and the output languages, both at once. True when both
    // were saved: the flow may move on. False when either failed (`saveError` says why and
    // the step stays, offering Retry), or at once, starting nothing, while a save is
    // already running (that one decides).
    QCoro::Task<bool> save();
    bool saving() const { return m_saving; }
    const QString &saveError() const { return m_saveError; }

    const QString &selectedSpokenLanguageID() const { return m_spokenLanguageID; }
    QVariantList spokenChips() const;
    bool spokenPickerOpen() const { return m_spokenPickerOpen; }
    const QString &spokenSearchText() const { return m_spokenSearchText; }
    void setSpokenSearchText(const QString &text);
    QVariantList spokenPickerRows() const;

    const QStringList &selectedOutputLanguageIDs() const { return m_outputLanguageIDs; }
    QVariantList outputChips() const;
    bool outputPickerOpen() const { return m_outputPickerOpen; }
    const QString &outputSearchText() const { return m_outputSearchText; }
    void setOutputSearchText(const QString &text);
    QVariantList outputPickerRows() const;
    QString outputCounterText() const;
    bool outputAtLimit() const;

    // A spoken chip: the choice can be changed, never cleared.
    Q_INVOKABLE void chooseSpokenLanguage(const QString &id);
    // The spoken picker opens with an empty search and closes on a row or Done.
    Q_INVOKABLE void openSpokenPicker();
    Q_INVOKABLE void pickSpokenLanguage(const QString &id);
    Q_INVOKABLE void closeSpokenPicker();

    // An output chip or picker row: adds or removes the language (a locked one stays).
    Q_INVOKABLE void toggleOutputLanguage(const QString &id);
    // The output picker opens with an empty search and stays open while rows are toggled.
    Q_INVOKABLE void openOutputPicker();
    Q_INVOKABLE void closeOutputPicker();

Q_SIGNALS:
    void spokenChanged();
    void outputChanged();
    void savingChanged();
    void saveErrorChanged();

private:
    void initializeOnce();
    void setSaving(bool saving);
    void setSaveError(const QString &error);

    AuthManager &m_auth;
    LanguageConfigurationCache &m_languages;
    PreferenceStore &m_preferences;
    const LocaleInfo m_locale;

    bool m_initialized = false;
    QString m_spokenLanguageID;
    // The language stored or last picked from the picker: its chip stays while the arrows
    // move the choice among the chips, so that they can move it back.
    QString m_keptSpokenLanguageID;
    bool m_spokenPickerOpen = false;
    QString m_spokenSearchText;
    QStringList m_outputLanguageIDs{QStringLiteral("auto")};
    bool m_outputPickerOpen = false;
    QString m_outputSearchText;
    bool m_saving = false;
    QString m_saveError;
};

} // namespace Velmo
