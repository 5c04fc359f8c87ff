#include "session/FocusedContextCapture.h"

#include "platform/LocalPaths.h"
#include "session/Graphemes.h"

#include <QRegularExpression>
#include <QStringList>

#include <utility>

namespace Velmo {

namespace {

namespace Limits = FocusedContextLimits;

const QChar objectReplacement(0xFFFC);

// Text as a reader gets it: without the object replacement characters that stand for the
// images, links and widgets embedded in an element's text (a web page read as a whole is
// little else), which say nothing to a writer.
QString withoutObjectPlaceholders(QString text)
{
    text.remove(objectReplacement);
    return text;
}

// The attribute's value when it is text with more than placeholders in it, without them.
std::optional<QString> nonEmptyText(const AccessibilityElement &element, TextAttribute attribute)
{
    AccessibilityRead<QString> read = element.text(attribute);
    if (!read.succeeded() || !read.value)
        return std::nullopt;
    QString text = withoutObjectPlaceholders(*read.value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isSecure(const AccessibilityElement &element)
{
    return element.text(TextAttribute::role).value == AccessibilityRole::secureTextField;
}

// The value of anything but a password field, placeholders and all.
std::optional<QString> valueAsRead(const AccessibilityElement &element)
{
    if (isSecure(element))
        return std::nullopt;
    AccessibilityRead<QString> read = element.text(TextAttribute::value);
    if (!read.succeeded() || !read.value || read.value->isEmpty())
        return std::nullopt;
    return read.value;
}

// The value of anything but a password field, as a reader gets it.
std::optional<QString> readableValue(const AccessibilityElement &element)
{
    if (isSecure(element))
        return std::nullopt;
    return nonEmptyText(element, TextAttribute::value);
}

// Whether a child's `text` is only the name of an icon, as GTK names an entry's icons to the
// accessibility bus ("edit-find-symbolic"): not text anyone wrote. Only the names of
// symbolic icons are taken for such: their form ("words-joined-by-hyphens-symbolic", maybe
// with a direction) is the freedesktop naming's and no word's, while a plain icon name
// ("edit-find") may just as well be a text.
bool isIconName(const QString &text)
{
    static const QRegularExpression symbolicIcon(
        QStringLiteral("^[a-z0-9_.]+(-[a-z0-9_.]+)*-symbolic(-rtl|-ltr)?$"), QRegularExpression::CaseInsensitiveOption);
    return symbolicIcon.match(text).hasMatch();
}

QList<AccessibilityElementPtr> childrenOf(const AccessibilityElement &element, int limit)
{
    AccessibilityRead<QList<AccessibilityElementPtr>> read = element.children(limit);
    if (!read.succeeded() || !read.value)
        return {};
    QList<AccessibilityElementPtr> children = std::move(*read.value);
    if (children.size() > limit)
        children.resize(limit);
    return children;
}

bool isFormControl(const QString &role)
{
    return role == AccessibilityRole::textField || role == AccessibilityRole::textArea
        || role == AccessibilityRole::comboBox || role == AccessibilityRole::popUpButton;
}

std::optional<QString> fieldLabel(const AccessibilityElement &element)
{
    if (auto description = nonEmptyText(element, TextAttribute::description))
        return description;
    if (auto title = nonEmptyText(element, TextAttribute::title))
        return title;
    AccessibilityRead<AccessibilityElementPtr> label = element.element(ElementAttribute::titleElement);
    if (label.succeeded() && label.value && *label.value) {
        if (auto value = readableValue(**label.value))
            return value;
        if (auto title = nonEmptyText(**label.value, TextAttribute::title))
            return title;
    }
    return nonEmptyText(element, TextAttribute::placeholder);
}

void collectChildTexts(const AccessibilityElement &element, int depth, QStringList &texts)
{
    if (depth <= 0)
        return;
    for (const AccessibilityElementPtr &child : childrenOf(element, Limits::childTextChildren)) {
        if (!child)
            continue;
        std::optional<QString> text = valueAsRead(*child);
        if (!text || text->contains(objectReplacement))
            text = nonEmptyText(*child, TextAttribute::title);
        if (!text)
            collectChildTexts(*child, depth - 1, texts);
        else if (!isIconName(*text))
            texts.append(*text);
    }
}

void collectFormFields(const AccessibilityElement &element, int depth, QList<std::pair<QString, QString>> &fields)
{
    if (depth < 1)
        return;
    const std::optional<QString> role = element.text(TextAttribute::role).value;
    if (role && isFormControl(*role)) {
        if (std::optional<QString> label = fieldLabel(element)) {
            QString value = valueAsRead(element).value_or(QString());
            if (value.isEmpty() || value.contains(objectReplacement)) {
                QStringList texts;
                collectChildTexts(element, Limits::childTextDepth, texts);
                if (!texts.isEmpty())
                    value = texts.join(QStringLiteral(", "));
            }
            fields.append({*label, withoutObjectPlaceholders(value)});
        }
    }
    for (const AccessibilityElementPtr &child : childrenOf(element, Limits::formChildren)) {
        if (child)
            collectFormFields(*child, depth - 1, fields);
    }
}

void addDescriptor(const AccessibilityElement &element, QMap<QString, QString> &context)
{
    static const std::pair<const char *, TextAttribute> attributes[] = {
        {"role", TextAttribute::role},
        {"roleDescription", TextAttribute::roleDescription},
        {"title", TextAttribute::title},
        {"description", TextAttribute::description},
        {"placeholder", TextAttribute::placeholder},
        {"identifier", TextAttribute::identifier},
    };
    for (const auto &[key, attribute] : attributes) {
        if (auto text = nonEmptyText(element, attribute))
            context.insert(QLatin1String(key), *text);
    }
}

// "AXGroup(Compose — Message) > AXWindow(Mail)", nearest ancestor first; ancestors with
// neither title nor description leave no record.
QString parentChain(const AccessibilityElement &focused)
{
    QStringList records;
    AccessibilityElementPtr current;
    const AccessibilityElement *at = &focused;
    for (int climb = 0; climb < Limits::ancestors; ++climb) {
        AccessibilityRead<AccessibilityElementPtr> parent = at->element(ElementAttribute::parent);
        if (!parent.succeeded() || !parent.value || !*parent.value)
            break;
        current = *parent.value;
        at = current.get();
        QStringList named;
        if (auto title = nonEmptyText(*at, TextAttribute::title))
            named.append(*title);
        if (auto description = nonEmptyText(*at, TextAttribute::description))
            named.append(*description);
        if (named.isEmpty())
            continue;
        const QString role = at->text(TextAttribute::role).value.value_or(QString());
        records.append(role + QLatin1Char('(') + named.join(QStringLiteral(" \u2014 ")) + QLatin1Char(')'));
    }
    return records.join(QStringLiteral(" > "));
}

const QString unknown = QStringLiteral("Unknown");

// GTK and Qt make a window's class from the program's name by capitalising it, unless told
// otherwise.
QString capitalised(QString name)
{
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// The program's name, as its accessibility tree would give it, so that the backend sees a
// program by one name with a tree and without: a class its program chose (Qt's application
// name, "XTerm"); else the program name it was made from (which GTK's and Qt's trees give);
// else the executable's.
std::optional<QString> applicationName(const WindowFacts &window)
{
    const QString instance = window.windowClass.value(0);
    const QString className = window.windowClass.value(1);
    if (!className.isEmpty() && className != capitalised(instance))
        return className;
    if (!instance.isEmpty())
        return instance;
    return window.executable;
}

} // namespace

QMap<QString, QString> captureFocusedContext(AccessibilityTree &tree)
{
    QMap<QString, QString> context;
    const std::optional<FrontmostApplication> front = tree.frontmostApplication();
    if (!front)
        return context;
    context.insert(QStringLiteral("appName"),
                   front->localizedName && !front->localizedName->isEmpty() ? *front->localizedName : unknown);
    context.insert(QStringLiteral("bundleId"),
                   front->bundleId && !front->bundleId->isEmpty() ? *front->bundleId : unknown);
    if (!front->element)
        return context;

    AccessibilityRead<AccessibilityElementPtr> window = front->element->element(ElementAttribute::focusedWindow);
    if (window.succeeded() && window.value && *window.value) {
        if (auto title = nonEmptyText(**window.value, TextAttribute::title))
            context.insert(QStringLiteral("windowTitle"), *title);
        QList<std::pair<QString, QString>> fields;
        collectFormFields(**window.value, Limits::formDepth, fields);
        for (const auto &[label, value] : fields)
            context.insert(QStringLiteral("field:") + label, Graphemes::truncated(value, Limits::fieldCharacters));
    }

    AccessibilityRead<AccessibilityElementPtr> focused = front->element->element(ElementAttribute::focusedElement);
    if (!focused.succeeded() || !focused.value || !*focused.value)
        return context;
    const AccessibilityElement &element = **focused.value;
    addDescriptor(element, context);
    if (auto value = readableValue(element))
        context.insert(QStringLiteral("existingText"), Graphemes::truncated(*value, Limits::existingTextCharacters));
    const QString chain = parentChain(element);
    if (!chain.isEmpty())
        context.insert(QStringLiteral("parentChain"), chain);
    return context;
}

QMap<QString, QString> withWindowFacts(QMap<QString, QString> context, const std::optional<WindowFacts> &window)
{
    if (!window)
        return context;
    const auto fillIn = [&context](const QString &key, const QString &value) {
        if (context.value(key, unknown) == unknown)
            context.insert(key, value.isEmpty() ? unknown : value);
    };
    fillIn(QStringLiteral("appName"), withLocalPathsAsBaseNames(applicationName(*window).value_or(QString())));
    fillIn(QStringLiteral("bundleId"), window->executable.value_or(QString()));
    const QString title = withLocalPathsAsBaseNames(window->title.value_or(QString()));
    if (!title.isEmpty() && !context.contains(QStringLiteral("windowTitle")))
        context.insert(QStringLiteral("windowTitle"), title);
    return context;
}

} // namespace Velmo
