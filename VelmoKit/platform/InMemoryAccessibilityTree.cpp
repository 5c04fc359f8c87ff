/*
 * Answers accessibility reads from elements a test builds by hand, as the real tree would. The
 * builders fill maps of texts and failures, links to other elements and a child list; each read
 * then checks in a fixed order: the secure-field guard, then an injected failure, then absence,
 * then the kind of the stored value. Parents are held weakly through add, so a child never keeps
 * its parent alive. setFrontmost makes a fresh application element and records it, with its name
 * and bundle id, as the tree's frontmost application.
 */
#include "platform/InMemoryAccessibilityTree.h"

namespace Velmo {

namespace {

// Only these two text attributes are withheld from a secure field; its role, title and the rest
// read as usual.
bool isProtected(TextAttribute attribute)
{
    return attribute == TextAttribute::value || attribute == TextAttribute::selectedText;
}

} // namespace

InMemoryAccessibilityElement::Ptr InMemoryAccessibilityElement::create(const QString &role)
{
    auto element = std::make_shared<InMemoryAccessibilityElement>();
    // An empty role leaves the role absent, so text(role) answers noValue rather than an empty
    // string.
    if (!role.isEmpty())
        element->set(TextAttribute::role, role);
    return element;
}

int &InMemoryAccessibilityElement::secretReads()
{
    // One counter for the whole process, never reset here; a test resets it by assigning through
    // the returned reference.
    static int reads = 0;
    return reads;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::set(TextAttribute attribute, QVariant value)
{
    // A later set replaces the value, but a failure given by fail still wins, because text checks
    // failures before values.
    m_texts[attribute] = std::move(value);
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::fail(TextAttribute attribute, AccessibilityStatus status)
{
    m_textFailures[attribute] = status;
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::failElement(ElementAttribute attribute,
                                                                        AccessibilityStatus status)
{
    m_elementFailures[attribute] = status;
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::setTitleElement(const Ptr &label)
{
    m_titleElement = label;
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::setFocusedWindow(const Ptr &window)
{
    m_focusedWindow = window;
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::setFocusedElement(const Ptr &element)
{
    m_focusedElement = element;
    return *this;
}

InMemoryAccessibilityElement &InMemoryAccessibilityElement::setSelectedRange(QVariant range)
{
    m_selectedRange = std::move(range);
    return *this;
}

InMemoryAccessibilityElement::Ptr InMemoryAccessibilityElement::add(const Ptr &child)
{
    // weak_from_this is empty unless this element is owned by a shared_ptr, as create ensures;
    // otherwise the child's parent reads noValue. A child added to two parents is listed by both
    // but names only the last as its parent.
    child->m_parent = weak_from_this();
    m_children.push_back(child);
    return child;
}

bool InMemoryAccessibilityElement::isSecure() const
{
    return m_texts.value(TextAttribute::role).toString() == AccessibilityRole::secureTextField;
}

AccessibilityRead<QString> InMemoryAccessibilityElement::text(TextAttribute attribute) const
{
    // The guard comes before injected failures, so even a failed protected attribute on a secure
    // field counts as a secret read and answers unsupported.
    if (isSecure() && isProtected(attribute)) {
        ++secretReads();
        return {AccessibilityStatus::unsupported, std::nullopt};
    }
    if (m_textFailures.contains(attribute))
        return {m_textFailures.value(attribute), std::nullopt};
    if (!m_texts.contains(attribute))
        return {AccessibilityStatus::noValue, std::nullopt};
    const QVariant value = m_texts.value(attribute);
    // A value of another kind models a wrong type: set(title, 42) reads as success with no text.
    if (value.typeId() != QMetaType::QString)
        return {AccessibilityStatus::success, std::nullopt};
    return {AccessibilityStatus::success, value.toString()};
}

AccessibilityRead<AccessibilityElementPtr> InMemoryAccessibilityElement::element(ElementAttribute attribute) const
{
    if (m_elementFailures.contains(attribute))
        return {m_elementFailures.value(attribute), std::nullopt};
    AccessibilityElementPtr found;
    switch (attribute) {
    case ElementAttribute::focusedWindow: found = m_focusedWindow; break;
    case ElementAttribute::focusedElement: found = m_focusedElement; break;
    // Once the parent is destroyed the lock gives null, and the read falls to noValue below.
    case ElementAttribute::parent: found = m_parent.lock(); break;
    case ElementAttribute::titleElement: found = m_titleElement; break;
    }
    if (!found)
        return {AccessibilityStatus::noValue, std::nullopt};
    return {AccessibilityStatus::success, found};
}

AccessibilityRead<QList<AccessibilityElementPtr>> InMemoryAccessibilityElement::children(int limit) const
{
    QList<AccessibilityElementPtr> list;
    for (const Ptr &child : m_children) {
        // Takes the first `limit` children in order: of five children, limit 2 gives the first
        // two; zero or less gives an empty list, still success.
        if (list.size() >= limit)
            break;
        list.append(child);
    }
    return {AccessibilityStatus::success, list};
}

AccessibilityRead<TextRange> InMemoryAccessibilityElement::selectedTextRange() const
{
    if (isSecure()) {
        ++secretReads();
        return {AccessibilityStatus::unsupported, std::nullopt};
    }
    // A default QVariant, the state before setSelectedRange, counts as no range at all.
    if (!m_selectedRange.isValid())
        return {AccessibilityStatus::noValue, std::nullopt};
    // Only a value stored as exactly a TextRange counts; any other stored value reads as success
    // with no range.
    if (!m_selectedRange.canConvert<TextRange>() || m_selectedRange.typeId() != qMetaTypeId<TextRange>())
        return {AccessibilityStatus::success, std::nullopt};
    return {AccessibilityStatus::success, m_selectedRange.value<TextRange>()};
}

AccessibilityRead<QString> InMemoryAccessibilityElement::stringForRange(TextRange range) const
{
    if (isSecure()) {
        ++secretReads();
        return {AccessibilityStatus::unsupported, std::nullopt};
    }
    const QVariant value = m_texts.value(TextAttribute::value);
    if (value.typeId() != QMetaType::QString)
        return {AccessibilityStatus::noValue, std::nullopt};
    // Failures set by fail do not apply here. A range past the end gives a shorter or empty
    // string, not a failure.
    return {AccessibilityStatus::success, value.toString().mid(range.location, range.length)};
}

InMemoryAccessibilityElement::Ptr InMemoryAccessibilityTree::setFrontmost(std::optional<QString> name,
                                                                          std::optional<QString> bundleId)
{
    // Each call makes a new application element and replaces the previous frontmost one; an
    // element returned earlier is no longer frontmost.
    auto application = InMemoryAccessibilityElement::create(AccessibilityRole::application);
    frontmost = FrontmostApplication{std::move(name), std::move(bundleId), application};
    return application;
}

} // namespace Velmo
