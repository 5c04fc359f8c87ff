/*
 * Exercises HotkeyService against an in-memory keyboard model, covering what it reports and where
 * each key event ends up. The fixture wires the activate and deactivate callbacks to append 'A'
 * and 'D', and play() drives key presses, focus and popup state from a small script, settling the
 * event loop after every step. A parameterised table runs each mode against typical presses and
 * compares the callbacks, plus the events delivered to other applications and to our windows, as
 * rendered by describe(). The remaining tests check callback posting, mode switches, refused
 * registrations, re-enabled taps, externally written latches, and the single deactivate sent when
 * a registration ends mid-press.
 */
#include "platform/InMemoryKeyboard.h"
#include "session/HotkeyService.h"
#include "support/CapturedLog.h"
#include "support/EventLoop.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

using namespace Velmo;
using Velmo::Testing::CapturedLog;

namespace {

// Built once on first use. Script words map to keys through this table, and "a" stands for any key
// the service has no special meaning for.
const QHash<QString, PhysicalKey> &keyNames()
{
    static const QHash<QString, PhysicalKey> names{
        {"space", PhysicalKey::space},         {"esc", PhysicalKey::escape},
        {"a", PhysicalKey::other},             {"lshift", PhysicalKey::leftShift},
        {"rshift", PhysicalKey::rightShift},   {"lctrl", PhysicalKey::leftControl},
        {"rctrl", PhysicalKey::rightControl},  {"lalt", PhysicalKey::leftAlt},
        {"ralt", PhysicalKey::rightAlt},       {"lsuper", PhysicalKey::leftSuper},
        {"rsuper", PhysicalKey::rightSuper},
    };
    return names;
}

QString nameOf(PhysicalKey key)
{
    // Each key appears once in the table, so this reverse lookup is unambiguous. A key missing
    // from the table yields an empty name, following QHash::key.
    return keyNames().key(key);
}

// Events in the scripts' notation: "+key" down, "-key" up, "~key" a modifier's change.
QString describe(const QList<KeyEvent> &events)
{
    QStringList words;
    for (const KeyEvent &event : events) {
        // Any kind besides down and up prints as "~". Per the script table, a left Ctrl press that
        // reaches other applications shows as "~lctrl".
        const char *sign = event.kind == KeyEvent::Kind::keyDown ? "+" : event.kind == KeyEvent::Kind::keyUp ? "-" : "~";
        words.append(sign + nameOf(event.key));
    }
    // An empty event list joins to "", which matches the table's empty expectations.
    return words.join(' ');
}

// A service on the model keyboard that records its callbacks as "A" and "D".
class HotkeyServiceTest : public ::testing::Test {
protected:
    // Members initialise in declaration order, so the keyboard exists before the service below
    // asks it for its platform. Swapping these two lines would hand the service a null keyboard.
    std::shared_ptr<InMemoryKeyboard> keyboard = InMemoryKeyboard::create();
    std::unique_ptr<HotkeyService> service = std::make_unique<HotkeyService>(keyboard->platform());
    // Collects callbacks in the order they ran. For example, one full hold followed by a second
    // press and release gives "ADAD".
    QString callbacks;

    void SetUp() override
    {
        // Both callbacks are set before any test registers a mode.
        // RegisteringWithoutCallbacksChangesNothing shows that registration is refused while
        // either callback is empty.
        service->onActivate = [this] { callbacks += 'A'; };
        service->onDeactivate = [this] { callbacks += 'D'; };
    }

    // Plays a script: "+key" presses, "-key" releases, "*key" repeats a held key,
    // "ours"/"others" moves the focus, "popup" makes our application hold the keyboard.
    // Posted callbacks run after every step.
    void play(const QString &script)
    {
        // SkipEmptyParts lets an empty script, or doubled spaces, play no steps.
        for (const QString &word : script.split(' ', Qt::SkipEmptyParts)) {
            if (word == "ours" || word == "others") {
                keyboard->setOurWindowFocused(word == "ours");
            } else if (word == "popup") {
                keyboard->setOurPopupHoldsKeyboard(true);
            } else {
                // The first character selects the action and the rest is the key name. For
                // "*ralt", the name is "ralt" and the action is a repeat.
                const PhysicalKey key = keyNames().value(word.mid(1));
                switch (word.front().toLatin1()) {
                case '+': keyboard->press(key); break;
                case '-': keyboard->release(key); break;
                case '*': keyboard->repeat(key); break;
                // FAIL() returns from play() itself, so the rest of the script is skipped and the
                // test is marked failed.
                default: FAIL() << "bad script word " << word.toStdString();
                }
            }
            // The service posts its callbacks instead of running them inside the tap, so settling
            // here makes each step's 'A' or 'D' visible before the next event.
            Testing::settle();
        }
    }
};

// `callbacks`, `toOthers` and `toOurWindows` hold the expected fixture string and the describe()
// text for each destination.
struct ScriptCase {
    const char *name;
    HotkeyMode mode;
    const char *script;
    const char *callbacks;
    const char *toOthers;
    const char *toOurWindows;
};

class HotkeyScriptTest : public HotkeyServiceTest, public ::testing::WithParamInterface<ScriptCase> {};

// Every mode against the presses a user makes: what the service reports and where each
// event ends up. Keys a tap or hot key takes reach no window.
const ScriptCase scriptCases[] = {
    // The "fn" mode is the right Ctrl key here.
    {"fnHold", HotkeyMode::fn, "+rctrl -rctrl", "AD", "", ""},
    {"fnRepeatsWhileHeld", HotkeyMode::fn, "+rctrl *rctrl *rctrl *rctrl -rctrl", "AD", "", ""},
    {"fnTwoPresses", HotkeyMode::fn, "+rctrl -rctrl +rctrl -rctrl", "ADAD", "", ""},
    {"fnLeftCtrlPasses", HotkeyMode::fn, "+lctrl +a -a -lctrl", "", "~lctrl +a -a ~lctrl", ""},
    {"fnWithLeftCtrlHeld", HotkeyMode::fn, "+lctrl +rctrl -rctrl -lctrl", "AD", "~lctrl ~lctrl", ""},
    {"fnOtherKeysPass", HotkeyMode::fn, "+a -a +space -space", "", "+a -a +space -space", ""},
    {"fnInOurWindow", HotkeyMode::fn, "ours +rctrl -rctrl +a -a", "AD", "", "+a -a"},
    {"rightCommandHold", HotkeyMode::rightCommand, "+rsuper -rsuper", "AD", "", ""},
    {"rightCommandWithLeftHeld", HotkeyMode::rightCommand, "+lsuper +rsuper -rsuper -lsuper", "AD", "~lsuper ~lsuper", ""},
    {"rightCommandLeftPasses", HotkeyMode::rightCommand, "+lsuper -lsuper", "", "~lsuper ~lsuper", ""},
    {"rightOptionHold", HotkeyMode::rightOption, "+ralt *ralt -ralt", "AD", "", ""},
    {"rightOptionLeftPasses", HotkeyMode::rightOption, "+lalt +a -a -lalt", "", "~lalt +a -a ~lalt", ""},
    {"rightOptionOtherModesKeys", HotkeyMode::rightOption, "+rctrl -rctrl +rsuper -rsuper", "", "~rctrl ~rctrl ~rsuper ~rsuper", ""},
    {"optionSpaceHold", HotkeyMode::optionSpace, "+lalt +space -space -lalt", "AD", "~lalt ~lalt", ""},
    {"optionSpaceRightAlt", HotkeyMode::optionSpace, "+ralt +space *space *space -space -ralt", "AD", "~ralt ~ralt", ""},
    {"optionSpaceAltLetGoFirst", HotkeyMode::optionSpace, "+lalt +space -lalt -space", "AD", "~lalt", ""},
    {"optionShiftSpacePasses", HotkeyMode::optionSpace, "+lalt +lshift +space -space -lshift -lalt", "",
     "~lalt ~lshift +space -space ~lshift ~lalt", ""},
    {"optionSpaceSpaceFirst", HotkeyMode::optionSpace, "+space +lalt -lalt -space", "", "+space ~lalt ~lalt -space", ""},
    {"optionSpaceTwice", HotkeyMode::optionSpace, "+lalt +space -space +space -space -lalt", "ADAD", "~lalt ~lalt", ""},
    {"controlSpaceHold", HotkeyMode::controlSpace, "+lctrl +space -space -lctrl", "AD", "~lctrl ~lctrl", ""},
    {"controlSpaceWrongModifier", HotkeyMode::controlSpace, "+lalt +space -space -lalt", "", "~lalt +space -space ~lalt", ""},
    {"commandSpaceHold", HotkeyMode::commandSpace, "+rsuper +space -space -rsuper", "AD", "~rsuper ~rsuper", ""},
    {"commandSpaceWithCtrlPasses", HotkeyMode::commandSpace, "+lsuper +lctrl +space -space -lctrl -lsuper", "",
     "~lsuper ~lctrl +space -space ~lctrl ~lsuper", ""},
    // While our own popup holds the keyboard no grab can fire: the local monitors catch the
    // combination in our windows, consume Space and its repeats, end the press when the
    // modifier is let go first, and pass the modifier events on.
    {"localMonitorsHold", HotkeyMode::optionSpace, "ours popup +lalt +space *space -space -lalt", "AD", "", "~lalt ~lalt"},
    {"localMonitorsAltLetGoFirst", HotkeyMode::optionSpace, "ours popup +lalt +space -lalt -space", "AD", "",
     "~lalt ~lalt -space"},
    {"localMonitorsShiftPasses", HotkeyMode::optionSpace, "ours popup +lalt +lshift +space -space -lshift -lalt", "", "",
     "~lalt ~lshift +space -space ~lshift ~lalt"},
};

TEST_P(HotkeyScriptTest, ReportsOnePressPerHoldAndTakesOnlyItsKey)
{
    const ScriptCase &script = GetParam();
    // Registration must succeed first, or the script would only show unhandled keys passing
    // through.
    ASSERT_TRUE(service->registerMode(script.mode));
    play(script.script);
    EXPECT_EQ(callbacks, QString(script.callbacks));
    EXPECT_EQ(describe(keyboard->deliveredToOthers), QString(script.toOthers));
    EXPECT_EQ(describe(keyboard->deliveredToOurWindows), QString(script.toOurWindows));
}

// Each case's name becomes its test suffix, so a failure names the scenario, such as "fnHold".
INSTANTIATE_TEST_SUITE_P(EveryMode, HotkeyScriptTest, ::testing::ValuesIn(scriptCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HotkeyServiceTest, TapCallbacksArePostedNeverRunInsideTheTap)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::rightCommand));
    // The press updates the latch at once, but the 'A' stays queued until the loop is settled.
    keyboard->press(PhysicalKey::rightSuper);
    EXPECT_EQ(callbacks, "");
    EXPECT_TRUE(service->fnIsActive());
    Testing::settle();
    EXPECT_EQ(callbacks, "A");

    // A callback still queued when the service goes is dropped.
    keyboard->release(PhysicalKey::rightSuper);
    // This destroys the service while its 'D' is still queued, so settling afterwards runs nothing
    // and the string stays "A".
    service.reset();
    Testing::settle();
    EXPECT_EQ(callbacks, "A");
}

TEST_F(HotkeyServiceTest, ChangingTheModeLeavesNothingOfTheOldOne)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::fn));
    // The fn mode uses a single tap and no hot key. The option-space mode below swaps this for one
    // hot key and three local monitors.
    EXPECT_EQ(keyboard->liveTaps(), 1);
    EXPECT_EQ(keyboard->liveHotKeys(), 0);

    ASSERT_TRUE(service->registerMode(HotkeyMode::optionSpace));
    EXPECT_EQ(service->currentMode(), HotkeyMode::optionSpace);
    EXPECT_EQ(keyboard->liveTaps(), 0);
    EXPECT_EQ(keyboard->liveHotKeys(), 1);
    EXPECT_EQ(keyboard->liveLocalMonitors(), 3);
    EXPECT_FALSE(service->fnIsActive());

    // With right Ctrl no longer special, its press and release reach other applications as
    // modifier changes only.
    play("+rctrl -rctrl");
    EXPECT_EQ(callbacks, "");
    EXPECT_EQ(describe(keyboard->deliveredToOthers), "~rctrl ~rctrl");

    ASSERT_TRUE(service->registerMode(HotkeyMode::rightOption));
    EXPECT_EQ(keyboard->liveHotKeys(), 0);
    EXPECT_EQ(keyboard->liveLocalMonitors(), 0);

    service->unregister();
    EXPECT_EQ(keyboard->liveTaps(), 0);
    // Unregistering releases the tap but keeps the last chosen mode.
    EXPECT_EQ(service->currentMode(), HotkeyMode::rightOption);
}

TEST_F(HotkeyServiceTest, RegisteringWithoutCallbacksChangesNothing)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::controlSpace));
    // With a callback missing, the attempt to switch to fn fails and leaves the control-space hot
    // key in place, without adding a tap.
    service->onDeactivate = nullptr;
    EXPECT_FALSE(service->registerMode(HotkeyMode::fn));
    EXPECT_EQ(service->currentMode(), HotkeyMode::controlSpace);
    EXPECT_EQ(keyboard->liveHotKeys(), 1);
    EXPECT_EQ(keyboard->liveTaps(), 0);
}

// Whatever ends the registration while the key is down, the owner hears exactly one
// release: the real one can no longer arrive.
TEST_F(HotkeyServiceTest, EndingTheRegistrationWhileHeldDeliversOneDeactivate)
{
    // `press` leaves the hot key held, `end` finishes the registration at that point, and
    // `release` lets go of the keys afterwards.
    struct Case {
        const char *name;
        HotkeyMode mode;
        const char *press;
        std::function<void(HotkeyService &)> end;
        const char *release;
    };
    const Case cases[] = {
        {"unregisterTap", HotkeyMode::fn, "+rctrl", [](HotkeyService &s) { s.unregister(); }, "-rctrl"},
        {"unregisterHotKey", HotkeyMode::optionSpace, "+lalt +space", [](HotkeyService &s) { s.unregister(); },
         "-space -lalt"},
        {"sameModeAgain", HotkeyMode::rightOption, "+ralt",
         [](HotkeyService &s) { EXPECT_TRUE(s.registerMode(HotkeyMode::rightOption)); }, "-ralt"},
        {"otherMode", HotkeyMode::commandSpace, "+lsuper +space",
         [](HotkeyService &s) { EXPECT_TRUE(s.registerMode(HotkeyMode::rightCommand)); }, "-space -lsuper"},
    };
    // One service is reused across all cases. Each case clears the callbacks and ends with an
    // unregister, so it starts with nothing registered.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        callbacks.clear();
        ASSERT_TRUE(service->registerMode(c.mode));
        play(c.press);
        // This is where the synthetic 'D' is queued. The settle delivers it, and the real release
        // that play() sends later must not add a second one.
        c.end(*service);
        Testing::settle();
        play(c.release);
        EXPECT_EQ(callbacks, "AD");
        EXPECT_FALSE(service->fnIsActive());
        EXPECT_FALSE(service->modifierSpaceIsActive());
        service->unregister();
        Testing::settle();
        EXPECT_EQ(callbacks, "AD") << "an unregister with no key down reports nothing";
    }
}

TEST_F(HotkeyServiceTest, RefusedKeysAreFailuresWithTheirReason)
{
    CapturedLog log;
    // While this holds a reason, hot key registration fails, that text becomes the registration
    // error, and no local monitors are left behind.
    keyboard->refuseHotKeys = "Ctrl + Space is taken by another application.";
    EXPECT_FALSE(service->registerMode(HotkeyMode::controlSpace));
    EXPECT_EQ(service->registrationError(), keyboard->refuseHotKeys);
    EXPECT_EQ(keyboard->liveLocalMonitors(), 0);
    play("+lctrl +space -space -lctrl");
    EXPECT_EQ(callbacks, "");

    keyboard->refuseTaps = "Right Ctrl is taken by another application.";
    EXPECT_FALSE(service->registerMode(HotkeyMode::fn));
    EXPECT_EQ(service->registrationError(), keyboard->refuseTaps);
    // Each refusal logs two critical lines: what failed, followed by the keyboard's reason.
    EXPECT_EQ(CapturedLog::texts(QtCriticalMsg),
              QStringList({"Failed to register the Ctrl + Space hotkey", *keyboard->refuseHotKeys,
                           "Failed to grab the Right Ctrl hotkey key", *keyboard->refuseTaps}));

    // Once the refusal is cleared, the fn registration succeeds and the stored error goes back to
    // nullopt.
    keyboard->refuseTaps.reset();
    EXPECT_TRUE(service->registerMode(HotkeyMode::fn));
    EXPECT_EQ(service->registrationError(), std::nullopt);
}

TEST_F(HotkeyServiceTest, ADisabledTapIsTurnedBackOn)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::rightOption));
    // The tap count stays at one after either kind of disable, and the press that follows still
    // reports "AD".
    keyboard->disableTaps(KeyEventTap::Notice::disabledByTimeout);
    EXPECT_EQ(keyboard->enabledTaps(), 1);
    keyboard->disableTaps(KeyEventTap::Notice::disabledByUserInput);
    EXPECT_EQ(keyboard->enabledTaps(), 1);
    play("+ralt -ralt");
    EXPECT_EQ(callbacks, "AD");
}

// The session driver rewrites the latch from the keys really down when a session runs out
// of time; no callback comes of the write, and the next edge is judged against it.
TEST_F(HotkeyServiceTest, LatchesWrittenFromOutside)
{
    ASSERT_TRUE(service->registerMode(HotkeyMode::rightOption));
    play("+ralt");
    // Writing true while right Alt is down fires nothing, so the release that follows completes
    // the pair as "AD".
    service->setFnIsActive(keyboard->isKeyDown(PhysicalKey::rightAlt));
    play("-ralt");
    EXPECT_EQ(callbacks, "AD");

    play("+ralt");
    // With the latch cleared mid-press, the release sends no 'D'. Resyncing from a key that is up
    // changes nothing, which leaves "ADA".
    service->setFnIsActive(false);
    play("-ralt");
    service->setFnIsActive(keyboard->isKeyDown(PhysicalKey::rightAlt));
    Testing::settle();
    EXPECT_EQ(callbacks, "ADA");
    play("+ralt -ralt");
    EXPECT_EQ(callbacks, "ADAAD");

    ASSERT_TRUE(service->registerMode(HotkeyMode::optionSpace));
    play("+lalt +space");
    // The same rule holds for the modifier-space latch. After it is cleared, releasing Space adds
    // nothing, and the next full press adds "AD", giving "ADAADAAD".
    service->setModifierSpaceIsActive(false);
    play("-space -lalt +lalt +space -space -lalt");
    EXPECT_EQ(callbacks, "ADAADAAD");
}

} // namespace
