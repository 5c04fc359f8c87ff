#include "session/FocusedContextCapture.h"

#include "session/Graphemes.h"

#include <QStringList>

#include <utility>

namespace Velmo {

namespace {

namespace Limits = FocusedContextLimits;

const QChar objectReplacement(0xFFFC);

// The attribute's value when it is non-empty text.
std::optional<QString> nonEmptyText(const AccessibilityElement &element, TextAttribute attribute)
{
    AccessibilityRead<QString> read = element.text(attribute);
    if (!read.succeeded() || !read.value || read.value->isEmpty())
        return std::nullopt;
    return read.value;
}

bool isSecure(const AccessibilityElement &element)
{
    return element.text(TextAttribute::role).value == AccessibilityRole::secureTextField;
}

// The value of anything but a password field.
std::optional<QString> readableValue(const AccessibilityElement &element)
{
    if (isSecure(element))
        return std::nullopt;
    return nonEmptyText(element, TextAttribute::value);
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
        std::optional<QString> value = readableValue(*child);
        if (value && !value->contains(objectReplacement))
            texts.append(*value);
        else if (auto title = nonEmptyText(*child, TextAttribute::title))
            texts.append(*title);
        else
            collectChildTexts(*child, depth - 1, texts);
    }
}

void collectFormFields(const AccessibilityElement &element, int depth, QList<std::pair<QString, QString>> &fields)
{
    if (depth < 1)
        return;
    const std::optional<QString> role = element.text(TextAttribute::role).value;
    if (role && isFormControl(*role)) {
        if (std::optional<QString> label = fieldLabel(element)) {
            QString value = readableValue(element).value_or(QString());
            if (value.isEmpty() || value.contains(objectReplacement)) {
                QStringList texts;
                collectChildTexts(element, Limits::childTextDepth, texts);
                if (!texts.isEmpty())
                    value = texts.join(QStringLiteral(", "));
            }
            fields.append({*label, value});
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

} // namespace

QMap<QString, QString> captureFocusedContext(AccessibilityTree &tree)
{
    QMap<QString, QString> context;
    const std::optional<FrontmostApplication> front = tree.frontmostApplication();
    if (!front)
        return context;
    const QString unknown = QStringLiteral("Unknown");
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

} // namespace Velmo
