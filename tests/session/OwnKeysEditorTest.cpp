// Emacs and gVim, whose Ctrl+C and Ctrl+V are not copy and paste. Both give PRIMARY the
// region the user dropped (Emacs on C-g or a click elsewhere, gVim on leaving visual mode),
// just as they hold the one still selected: nothing they hold tells the two apart, so their
// selection is never read, a session there is a dictation, and no key that erases is sent.
#include "ModelledDesktop.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

constexpr int editorProgram = 7;

struct Editor {
    const char *name;
    QStringList windowClass;
};

const Editor editors[] = {
    {"Emacs", {"emacs", "Emacs"}},
    {"gVim", {"gvim", "Gvim"}},
};

} // namespace

TEST(OwnKeysEditor, ItsRegionIsNeverTakenForASelection)
{
    for (const Editor &editor : editors) {
        for (const bool typedSince : {false, true}) {
            SCOPED_TRACE(std::string(editor.name) + (typedSince ? ", typed since" : ", region just made or dropped"));
            ModelledDesktop d;
            d.windowClass.names = editor.windowClass;
            d.copyGives(QStringLiteral("must not be asked"));
            d.primary.focused = editorProgram;
            d.primary.selectInOtherApp(QStringLiteral("region"), editorProgram);
            d.primary.typedSinceSelecting = typedSince;

            EXPECT_EQ(d.selectedText(), std::nullopt);
            EXPECT_TRUE(d.keys.sent.empty()) << "no copy probe";
            EXPECT_EQ(ModelledDesktop::detectLines().last(),
                      QStringLiteral("[mode-detect] terminal_path frontApp=unknown primary_result=no_evidence"));
        }
    }
}

// Emacs yanks the clipboard at point with Shift+Insert, beside a region that may still be
// active, and nothing is erased first. gVim has no key that pastes at the cursor in every
// mode: none is sent, and the words wait in PRIMARY and on the clipboard for the user's own
// paste key there.
TEST(OwnKeysEditor, TheDictationGoesInAtTheCursorOrWaitsAndNothingIsErased)
{
    struct Case {
        Editor editor;
        std::vector<EditShortcut> keys;
        bool pasted;
        std::optional<QString> primaryAfter;
    };
    const Case cases[] = {
        {editors[0], {EditShortcut::selectionPaste}, true, QStringLiteral("region")},
        {editors[1], {}, false, QStringLiteral("Hello world.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.editor.name);
        ModelledDesktop d;
        d.windowClass.names = c.editor.windowClass;
        d.clipboard.copyFromOtherApp(ClipboardContents::plainText("user's clipboard"));
        d.clipboard.focused = editorProgram;
        d.primary.focused = editorProgram;
        d.primary.selectInOtherApp(QStringLiteral("region"), editorProgram);
        EXPECT_EQ(d.selectedText(), std::nullopt);
        QStringList yanked;
        d.keys.onSend = [&](EditShortcut shortcut) {
            if (shortcut == EditShortcut::selectionPaste)
                yanked.append(d.clipboard.pasteIntoOtherApp().value_or(QString()));
        };

        auto paste = start([&d](CancellationToken token) { return d.service.insertText("Hello world.", token); });
        d.clock.advance(AccessibilityService::pasteBound);
        EXPECT_EQ(finish(paste).get(), c.pasted);
        EXPECT_EQ(d.keys.sent, c.keys);
        EXPECT_EQ(yanked, c.pasted ? QStringList{"Hello world."} : QStringList());
        EXPECT_EQ(d.service.lastPasteKey(), EditShortcut::selectionPaste);
        d.clock.advance(AccessibilityService::pasteSettle);
        EXPECT_EQ(d.primary.text(), c.primaryAfter);
        EXPECT_EQ(d.clipboard.text(), c.pasted ? QStringLiteral("user's clipboard") : QStringLiteral("Hello world."));
    }
}
