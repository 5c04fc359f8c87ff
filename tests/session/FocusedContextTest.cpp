/*
 * Checks how the service turns a modelled desktop's accessibility tree, and the window system's
 * facts about the focused window, into a key/value context. Each test builds a fresh
 * ModelledDesktop, focuses an element, hangs other elements under its window, then compares what
 * `service.captureContext()` returns. The tests cover labelled fields, length limits, the parent
 * chain, walk limits, failed reads, placeholder characters and icon names, and the fallback to
 * window facts. `InMemoryAccessibilityElement::secretReads()` is a class-wide count, checked to
 * show that no secure field's value is read.
 */
#include "ModelledDesktop.h"

#include "session/FocusedContextCapture.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Element = InMemoryAccessibilityElement;

// The object replacement character; any case that uses it expects it to vanish from every key and
// value of the context.
const QString fffc(QChar(0xFFFC));

// Appends `unit` whole, so a multi-unit unit keeps its length: 151 flags give 604 UTF-16 units,
// and 201 "e" plus combining accent give 402.
QString repeated(const QString &unit, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// A mail composer: To and Subject fields labelled in three ways, a rich-text body whose
// value is only object replacement characters, a password field, a duplicate label, and the
// focused body inside a group titled Compose.
struct Composer {
    ModelledDesktop desktop;
    // The focused element; the expected field key comes from its description, so the placeholder
    // "Write here" is kept only under its own key.
    Element::Ptr body;

    Composer()
    {
        body = Element::create(AccessibilityRole::textArea);
        // Its own value is only placeholders, so the expected context has no "existingText", and
        // the field text "Hi Bob, image" is built from its children instead.
        body->set(TextAttribute::roleDescription, "text area")
            .set(TextAttribute::description, "Message body")
            .set(TextAttribute::value, fffc + fffc)
            .set(TextAttribute::identifier, "body")
            .set(TextAttribute::placeholder, "Write here");
        desktop.focusOn(body);
        Element &window = *desktop.window;
        auto header = window.add(Element::create(AccessibilityRole::group));
        header->add(AccessibilityRole::textField)
            ->set(TextAttribute::title, "To")
            .set(TextAttribute::value, "bob@example.org");
        // The Subject field is labelled through a separate static-text element, not through a
        // title of its own.
        auto subjectLabel = header->add(AccessibilityRole::staticText);
        subjectLabel->set(TextAttribute::value, "Subject");
        header->add(AccessibilityRole::textField)
            ->setTitleElement(subjectLabel)
            .set(TextAttribute::value, "Lunch");
        // Labelled by its placeholder, but its value is a number, not text, so "field:From" is
        // expected to be empty.
        header->add(AccessibilityRole::comboBox)->set(TextAttribute::placeholder, "From").set(TextAttribute::value, 7);
        // Missing from the expected map: a secure field gives no field key, and its value is never
        // read.
        header->add(AccessibilityRole::secureTextField)
            ->set(TextAttribute::title, "Password")
            .set(TextAttribute::value, "hunter2");
        // Missing from the expected map too: a control with no label gives no key.
        header->add(AccessibilityRole::textField)->set(TextAttribute::value, "unlabelled");
        // The rich-text body: its children carry the text.
        auto paragraph = body->add(Element::create(AccessibilityRole::group));
        paragraph->add(AccessibilityRole::staticText)->set(TextAttribute::value, "Hi Bob");
        // Its value is only a placeholder, so its title "image" stands in, joined to the other
        // children's text with ", ".
        paragraph->add(AccessibilityRole::staticText)->set(TextAttribute::value, fffc).set(TextAttribute::title, "image");
        // Nested inside the focused body, yet it adds nothing and still leaves secretReads at 0.
        paragraph->add(AccessibilityRole::secureTextField)->set(TextAttribute::value, "hunter2");
    }
};

} // namespace

TEST(ContextCapture, MailComposer)
{
    Composer composer;
    const FocusedContext context = composer.desktop.service.captureContext();
    const FocusedContext expected = {
        {"appName", "Mail"},
        {"bundleId", "org.example.mail"},
        {"windowTitle", "New Message"},
        {"field:Message body", "Hi Bob, image"},
        {"field:To", "bob@example.org"},
        {"field:Subject", "Lunch"},
        {"field:From", ""},
        {"role", "AXTextArea"},
        {"roleDescription", "text area"},
        {"description", "Message body"},
        {"placeholder", "Write here"},
        {"identifier", "body"},
        {"parentChain", "AXWindow(New Message)"},
    };
    EXPECT_EQ(context, expected);
    EXPECT_EQ(InMemoryAccessibilityElement::secretReads(), 0);
}

TEST(ContextCapture, FocusedPasswordFieldGivesItsDescriptorButNeverItsValue)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::secureTextField))
        ->set(TextAttribute::title, "Password")
        .set(TextAttribute::value, "hunter2");
    const FocusedContext context = d.service.captureContext();
    // The role is still reported, but no key holds the secret, and the value check below covers
    // every entry.
    EXPECT_EQ(context.value("role"), AccessibilityRole::secureTextField);
    EXPECT_FALSE(context.contains("existingText"));
    EXPECT_FALSE(context.contains("field:Password"));
    for (const QString &value : context)
        EXPECT_FALSE(value.contains("hunter2"));
    EXPECT_EQ(InMemoryAccessibilityElement::secretReads(), 0);
}

TEST(ContextCapture, DuplicateLabelsKeepTheLaterControl)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::button));
    // Both fields map to "field:Name"; the one added second is expected to win.
    d.window->add(AccessibilityRole::textField)->set(TextAttribute::title, "Name").set(TextAttribute::value, "first");
    d.window->add(AccessibilityRole::textField)->set(TextAttribute::title, "Name").set(TextAttribute::value, "second");
    EXPECT_EQ(d.service.captureContext().value("field:Name"), "second");
}

// Field values are cut at 150 characters and existingText at 200, each with an ellipsis added when
// cut. Characters are counted as the user sees them: 151 flags keep all 151 under "existingText",
// though they are 604 UTF-16 units.
TEST(ContextCapture, LengthLimitsTable)
{
    const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7"); // one character, four UTF-16 units
    const QString ellipsis(QChar(0x2026));
    struct Case {
        QString value;
        QString field;    // as stored under "field:Notes"
        QString existing; // as stored under "existingText"
    };
    const Case cases[] = {
        {repeated("a", 150), repeated("a", 150), repeated("a", 150)},
        {repeated("a", 151), repeated("a", 150) + ellipsis, repeated("a", 151)},
        {repeated("b", 200), repeated("b", 150) + ellipsis, repeated("b", 200)},
        {repeated("b", 201), repeated("b", 150) + ellipsis, repeated("b", 200) + ellipsis},
        {repeated(flag, 151), repeated(flag, 150) + ellipsis, repeated(flag, 151)},
        {repeated("e\u0301", 201), repeated("e\u0301", 150) + ellipsis, repeated("e\u0301", 200) + ellipsis},
    };
    for (const Case &c : cases) {
        // The UTF-16 sizes 150, 151, 200, 201, 604 and 402 tell the six cases apart.
        SCOPED_TRACE(c.value.size());
        ModelledDesktop d;
        d.focusOn(Element::create(AccessibilityRole::textArea))
            ->set(TextAttribute::title, "Notes")
            .set(TextAttribute::value, c.value);
        const FocusedContext context = d.service.captureContext();
        EXPECT_EQ(context.value("field:Notes"), c.field);
        EXPECT_EQ(context.value("existingText"), c.existing);
    }
}

TEST(ContextCapture, ParentChainRecordsNamedAncestorsNearestFirst)
{
    ModelledDesktop d;
    // No name and an empty bundle id; both are expected to come out as "Unknown".
    d.application = d.tree.setFrontmost(std::nullopt, "");
    auto level = Element::create(AccessibilityRole::window);
    level->set(TextAttribute::title, "Top");
    auto top = level;
    // The title-less groups are climbed past but not recorded; the first one, just below "Top",
    // lies past the climbs the chain takes.
    const char *titles[] = {"", "Sixth", "Fifth", "", "Compose"};
    for (const char *title : titles) {
        level = level->add(Element::create(AccessibilityRole::group));
        level->set(TextAttribute::title, title);
    }
    level->set(TextAttribute::description, "Message");
    // Recorded as "(Inner)": an empty role before its description.
    auto unnamed = level->add(Element::create()); // no role: recorded with an empty one
    unnamed->set(TextAttribute::description, "Inner");
    auto focused = unnamed->add(Element::create(AccessibilityRole::textField));
    d.application->setFocusedElement(focused);

    const FocusedContext context = d.service.captureContext();
    // Five climbs: Inner, Compose/Message, the unnamed group, Fifth, Sixth; "Top" is beyond.
    EXPECT_EQ(context.value("parentChain"),
              QStringLiteral("(Inner) > AXGroup(Compose \u2014 Message) > AXGroup(Fifth) > AXGroup(Sixth)"));
    EXPECT_EQ(context.value("appName"), "Unknown");
    EXPECT_EQ(context.value("bundleId"), "Unknown");
    // Only the focused element is set, no focused window, so there is no window title, although
    // the outermost element is a window named "Top".
    EXPECT_FALSE(context.contains("windowTitle"));
}

TEST(ContextCapture, FormWalkStopsAtItsDepthAndChildLimits)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::button));
    // Depth: the window is level 1; a field at level 6 is seen, one at level 7 is not.
    auto level = d.window;
    // The group made in round `depth` sits at level `depth`, and its field one level below it,
    // titled by that level: round 5 gives "depth 6", the deepest one seen.
    for (int depth = 2; depth <= 7; ++depth) {
        level = level->add(Element::create(AccessibilityRole::group));
        level->add(AccessibilityRole::textField)
            ->set(TextAttribute::title, QStringLiteral("depth %1").arg(depth + 1))
            .set(TextAttribute::value, "x");
    }
    // Children: of 31 fields under one group only the first 30 are seen.
    auto wide = d.window->add(Element::create(AccessibilityRole::group));
    // The limit counts one group's children; the deep chain above does not use it up.
    for (int i = 1; i <= 31; ++i)
        wide->add(AccessibilityRole::textField)->set(TextAttribute::title, QStringLiteral("wide %1").arg(i)).set(TextAttribute::value, "y");

    const FocusedContext context = d.service.captureContext();
    EXPECT_TRUE(context.contains("field:depth 3"));
    EXPECT_TRUE(context.contains("field:depth 6"));
    EXPECT_FALSE(context.contains("field:depth 7"));
    EXPECT_TRUE(context.contains("field:wide 30"));
    EXPECT_FALSE(context.contains("field:wide 31"));
}

TEST(ContextCapture, FailedReadsAreAbsent)
{
    ModelledDesktop d;
    // With no frontmost application the context is empty, not filled with "Unknown".
    EXPECT_TRUE(d.service.captureContext().isEmpty()) << "no frontmost application";

    auto app = d.tree.setFrontmost("Mail", "org.example.mail");
    app->failElement(ElementAttribute::focusedWindow, AccessibilityStatus::cannotComplete)
        .failElement(ElementAttribute::focusedElement, AccessibilityStatus::notEnabled);
    // Failing reads of the focused window and element drop their keys but keep the application's.
    EXPECT_EQ(d.service.captureContext(), (FocusedContext{{"appName", "Mail"}, {"bundleId", "org.example.mail"}}));

    // A failed value, a numeric title and an empty role description each leave their key out. With
    // the window's title emptied, the chain has no named ancestor, so "parentChain" is absent as
    // well.
    d.focusOn(Element::create(AccessibilityRole::textField))
        ->fail(TextAttribute::value, AccessibilityStatus::cannotComplete)
        .set(TextAttribute::title, QVariant(12))
        .set(TextAttribute::roleDescription, "");
    d.window->set(TextAttribute::title, "");
    EXPECT_EQ(d.service.captureContext(),
              (FocusedContext{{"appName", "Mail"}, {"bundleId", "org.example.mail"}, {"role", "AXTextField"}}));
}

// Placeholders of embedded objects (a web page read as a whole is little else) and the names
// of a field's icons (GTK names an entry's search and clear icons to the bus) are no text
// anyone wrote: neither reaches the context, wherever it is read.
TEST(ContextCapture, ObjectPlaceholdersAndIconNamesAreNoText)
{
    struct Case {
        const char *what;
        QString value;           // the focused field's own value
        QStringList childTitles; // the titles of its children (icons, images)
        QString field;           // as stored under "field:Search"
        std::optional<QString> existing;
    };
    // Only the children's titles are screened for icon names ending in "-symbolic" or
    // "-symbolic-rtl"; a typed value never is. Placeholder characters are dropped without closing
    // up the spaces around them, and existingText comes only from the field's own non-empty value.
    const Case cases[] = {
        {"a page of embedded objects", repeated(fffc, 9), {}, "", std::nullopt},
        {"text around an object", "see " + fffc + " here", {}, "see  here", "see  here"},
        {"an entry's search icon", "", {"edit-find-symbolic"}, "", std::nullopt},
        {"its text and its clear icon", "", {"draft", "edit-clear-rtl-symbolic"}, "draft", std::nullopt},
        {"what was typed is the value, whatever it looks like", "go-previous-symbolic-rtl", {},
         "go-previous-symbolic-rtl", "go-previous-symbolic-rtl"},
        {"a plain icon name may be a value", "edit-find", {}, "edit-find", "edit-find"},
        {"so may words about symbols", "", {"symbolic", "non symbolic"}, "symbolic, non symbolic", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModelledDesktop d;
        auto field = d.focusOn(Element::create(AccessibilityRole::textField));
        field->set(TextAttribute::placeholder, "Search").set(TextAttribute::value, c.value);
        for (const QString &title : c.childTitles)
            field->add(AccessibilityRole::unknown)->set(TextAttribute::title, title);
        // The leading placeholder character is expected to be stripped from the window title and
        // from the chain.
        d.window->set(TextAttribute::title, fffc + "New Message");

        const FocusedContext context = d.service.captureContext();
        EXPECT_EQ(context.value("field:Search"), c.field);
        // Wrapping in optional tells an absent "existingText" apart from an empty one.
        EXPECT_EQ(context.contains("existingText") ? std::optional(context.value("existingText")) : std::nullopt,
                  c.existing);
        EXPECT_EQ(context.value("windowTitle"), "New Message");
        EXPECT_EQ(context.value("parentChain"), "AXWindow(New Message)");
        for (auto it = context.cbegin(); it != context.cend(); ++it)
            EXPECT_FALSE(it.key().contains(fffc) || it.value().contains(fffc)) << it.key().toStdString();
    }
}

// Most programs build no accessibility tree, and a busy one may not answer for it: what the
// window system says of the focused window then names the program and the window. The
// tree's facts, where it gave them, are the better informed and stay.
TEST(ContextCapture, TheFocusedWindowFillsInWhatTheTreeDoesNotSay)
{
    enum class Tree { none, unnamed, mail };
    struct Case {
        const char *what;
        Tree tree;
        std::optional<WindowFacts> window;
        FocusedContext expected; // its application's and window's keys
    };
    const FocusedContext noContext;
    // From the window facts, paths in titles are cut to their last component in the terminal and
    // editor cases. A window whose facts are all empty still gives "Unknown" names, and no focused
    // window gives nothing at all.
    const Case cases[] = {
        {"a terminal", Tree::none, WindowFacts{{"xterm", "XTerm"}, "xterm", "ana@desk: ~/project"},
         {{"appName", "XTerm"}, {"bundleId", "xterm"}, {"windowTitle", "ana@desk: project"}}},
        {"a GTK editor, named by its program", Tree::none,
         WindowFacts{{"gedit", "Gedit"}, "gedit", "/home/ana/Secret Project/notes.txt - gedit"},
         {{"appName", "gedit"}, {"bundleId", "gedit"}, {"windowTitle", "notes.txt - gedit"}}},
        {"a Qt program, named as it names itself", Tree::none,
         WindowFacts{{"velmo_test_target", "Mail Composer"}, "velmo_test_target", "New Message"},
         {{"appName", "Mail Composer"}, {"bundleId", "velmo_test_target"}, {"windowTitle", "New Message"}}},
        {"a window without a class", Tree::none, WindowFacts{{}, "st", std::nullopt},
         {{"appName", "st"}, {"bundleId", "st"}}},
        {"a window that tells nothing", Tree::none, WindowFacts{}, {{"appName", "Unknown"}, {"bundleId", "Unknown"}}},
        {"no focused window", Tree::none, std::nullopt, noContext},
        {"a tree without names or title", Tree::unnamed, WindowFacts{{"kate", "kate"}, "kate", "notes.txt - Kate"},
         {{"appName", "kate"}, {"bundleId", "kate"}, {"windowTitle", "notes.txt - Kate"}}},
        {"a tree that says it all", Tree::mail, WindowFacts{{"mail", "Mail"}, "mail-bin", "Inbox"},
         {{"appName", "Mail"}, {"bundleId", "org.example.mail"}, {"windowTitle", "New Message"}}},
    };
    // Only the application and window keys are compared; the other keys depend on the tree.
    const QStringList keys = {"appName", "bundleId", "windowTitle"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModelledDesktop d;
        if (c.tree == Tree::unnamed)
            d.tree.setFrontmost(std::nullopt, "")->setFocusedWindow(Element::create(AccessibilityRole::window));
        if (c.tree == Tree::mail)
            d.focusOn(Element::create(AccessibilityRole::textArea))->set(TextAttribute::value, "Dear Bob");
        d.windowFacts.facts = c.window;

        // Read with the selection at a session's start, and on its own.
        EXPECT_EQ(d.selectedText(), std::nullopt);
        // The two captures must be equal, so reading the selection first leaves no trace on what
        // is captured.
        const FocusedContext atTheStart = d.service.captureContext();
        const FocusedContext onItsOwn = d.service.captureContext();
        EXPECT_EQ(atTheStart, onItsOwn);
        FocusedContext described;
        for (const QString &key : keys) {
            if (atTheStart.contains(key))
                described.insert(key, atTheStart.value(key));
        }
        EXPECT_EQ(described, c.expected);
        // Even when the window facts also answer, the tree's focused field still provides
        // "existingText".
        if (c.tree == Tree::mail)
            EXPECT_EQ(atTheStart.value("existingText"), "Dear Bob");
    }
}
