// The onboarding's key test: the user picks one of three push-to-talk keys and proves it
// works by pressing it. While the test runs, a hotkey service of its own (not the session
// driver's, which is not started yet) listens for the chosen key; the first press passes
// the test, and a hint appears when nothing was pressed for four seconds. When the system
// refuses the key (a Wayland session, a key another program holds) the test says so at once
// instead of waiting for a press that cannot come. Main thread.
#pragma once

#include "core/AppEnums.h"
#include "foundation/Clock.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace Velmo {

class AppState;
class HotkeyService;
struct HotkeyPlatform;

class OnboardingHotkeyCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the onboarding flow")

    // The preset modes offered, in display order (HotkeyMode values).
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)
    Q_PROPERTY(int selectedMode READ selectedModeValue NOTIFY changed)
    Q_PROPERTY(QString selectedKeyName READ selectedKeyName NOTIFY changed)
    Q_PROPERTY(bool detected READ detected NOTIFY changed)
    Q_PROPERTY(bool keyIsDown READ keyIsDown NOTIFY changed)
    Q_PROPERTY(bool hintVisible READ hintVisible NOTIFY changed)
    // Why the chosen key cannot be listened for; empty while it can.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)

public:
    static constexpr Clock::Duration hintDelay = std::chrono::seconds(4);

    OnboardingHotkeyCheck(AppState &appState, const HotkeyPlatform &keyboard, Clock &clock, QObject *parent = nullptr);
    ~OnboardingHotkeyCheck() override;

    QVariantList presets() const;
    HotkeyMode selectedMode() const { return m_selectedMode; }
    QString selectedKeyName() const;
    bool detected() const { return m_detected; }
    bool keyIsDown() const { return m_keyIsDown; }
    bool hintVisible() const { return m_hintVisible; }
    const QString &failure() const { return m_failure; }
    // The user may go on: the key was pressed, or it cannot be listened for at all (the
    // failure is shown and the key can be changed later in Settings).
    bool passed() const { return m_detected || !m_failure.isEmpty(); }

    // The step appeared: a stored key that is not one of the presets becomes the first
    // preset, and the test (re)starts. A test passed earlier stays passed.
    void stepAppeared();
    // The step went: the key is released at once.
    void stop();
    // A preset row was clicked (also the one already chosen): the test starts over.
    Q_INVOKABLE void select(int mode);

Q_SIGNALS:
    void changed();

private:
    int selectedModeValue() const { return int(m_selectedMode); }
    void start();
    void keyDown();
    void keyUp();
    void cancelHint();

    AppState &m_appState;
    Clock &m_clock;
    std::unique_ptr<HotkeyService> m_service;
    HotkeyMode m_selectedMode = HotkeyMode::fn;
    bool m_detected = false;
    bool m_keyIsDown = false;
    bool m_hintVisible = false;
    QString m_failure;
    std::uint64_t m_hintTimer = 0;
};

} // namespace Velmo
