#include "ModelledDesktop.h"

#include "session/FocusedContextCapture.h"

using namespace Velmo;
using namespace Velmo::Testing;

namespace {

using Element = InMemoryAccessibilityElement;

const QString fffc(QChar(0xFFFC));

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
    Element::Ptr body;

    Composer()
    {
        body = Element::create(AccessibilityRole::textArea);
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
        auto subjectLabel = header->add(AccessibilityRole::staticText);
        subjectLabel->set(TextAttribute::value, "Subject");
        header->add(AccessibilityRole::textField)
            ->setTitleElement(subjectLabel)
            .set(TextAttribute::value, "Lunch");
        header->add(AccessibilityRole::comboBox)->set(TextAttribute::placeholder, "From").set(TextAttribute::value, 7);
        header->add(AccessibilityRole::secureTextField)
            ->set(TextAttribute::title, "Password")
            .set(TextAttribute::value, "hunter2");
        header->add(AccessibilityRole::textField)->set(TextAttribute::value, "unlabelled");
        // The rich-text body: its children carry the text.
        auto paragraph = body->add(Element::create(AccessibilityRole::group));
        paragraph->add(AccessibilityRole::staticText)->set(TextAttribute::value, "Hi Bob");
        paragraph->add(AccessibilityRole::staticText)->set(TextAttribute::value, fffc).set(TextAttribute::title, "image");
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
        {"existingText", fffc + fffc},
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
    d.window->add(AccessibilityRole::textField)->set(TextAttribute::title, "Name").set(TextAttribute::value, "first");
    d.window->add(AccessibilityRole::textField)->set(TextAttribute::title, "Name").set(TextAttribute::value, "second");
    EXPECT_EQ(d.service.captureContext().value("field:Name"), "second");
}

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
    d.application = d.tree.setFrontmost(std::nullopt, "");
    auto level = Element::create(AccessibilityRole::window);
    level->set(TextAttribute::title, "Top");
    auto top = level;
    const char *titles[] = {"", "Sixth", "Fifth", "", "Compose"};
    for (const char *title : titles) {
        level = level->add(Element::create(AccessibilityRole::group));
        level->set(TextAttribute::title, title);
    }
    level->set(TextAttribute::description, "Message");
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
    EXPECT_FALSE(context.contains("windowTitle"));
}

TEST(ContextCapture, FormWalkStopsAtItsDepthAndChildLimits)
{
    ModelledDesktop d;
    d.focusOn(Element::create(AccessibilityRole::button));
    // Depth: the window is level 1; a field at level 6 is seen, one at level 7 is not.
    auto level = d.window;
    for (int depth = 2; depth <= 7; ++depth) {
        level = level->add(Element::create(AccessibilityRole::group));
        level->add(AccessibilityRole::textField)
            ->set(TextAttribute::title, QStringLiteral("depth %1").arg(depth + 1))
            .set(TextAttribute::value, "x");
    }
    // Children: of 31 fields under one group only the first 30 are seen.
    auto wide = d.window->add(Element::create(AccessibilityRole::group));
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
    EXPECT_TRUE(d.service.captureContext().isEmpty()) << "no frontmost application";

    auto app = d.tree.setFrontmost("Mail", "org.example.mail");
    app->failElement(ElementAttribute::focusedWindow, AccessibilityStatus::cannotComplete)
        .failElement(ElementAttribute::focusedElement, AccessibilityStatus::notEnabled);
    EXPECT_EQ(d.service.captureContext(), (FocusedContext{{"appName", "Mail"}, {"bundleId", "org.example.mail"}}));

    d.focusOn(Element::create(AccessibilityRole::textField))
        ->fail(TextAttribute::value, AccessibilityStatus::cannotComplete)
        .set(TextAttribute::title, QVariant(12))
        .set(TextAttribute::roleDescription, "");
    d.window->set(TextAttribute::title, "");
    EXPECT_EQ(d.service.captureContext(),
              (FocusedContext{{"appName", "Mail"}, {"bundleId", "org.example.mail"}, {"role", "AXTextField"}}));
}
