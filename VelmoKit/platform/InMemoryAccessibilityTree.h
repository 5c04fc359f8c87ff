// The accessibility-tree model for tests: elements built by hand, each attribute a value
// (text or anything else), a failure status, or absent. Like the real tree it never gives a
// secure text field's value, selection or text ranges; it counts every attempt in
// `secretReads` so tests can show that nobody asked.
#pragma once

#include "platform/AccessibilityTree.h"

#include <QMap>
#include <QVariant>

#include <vector>

namespace Velmo {

class InMemoryAccessibilityElement final : public AccessibilityElement,
                                           public std::enable_shared_from_this<InMemoryAccessibilityElement> {
public:
    using Ptr = std::shared_ptr<InMemoryAccessibilityElement>;

    static Ptr create(const QString &role = {});

    // Builders; each returns this element so calls chain.
    InMemoryAccessibilityElement &set(TextAttribute attribute, QVariant value);
    InMemoryAccessibilityElement &fail(TextAttribute attribute, AccessibilityStatus status);
    InMemoryAccessibilityElement &failElement(ElementAttribute attribute, AccessibilityStatus status);
    InMemoryAccessibilityElement &setTitleElement(const Ptr &label);
    InMemoryAccessibilityElement &setFocusedWindow(const Ptr &window);
    InMemoryAccessibilityElement &setFocusedElement(const Ptr &element);
    // A QVariant holding a TextRange, or any other value to model a value of the wrong kind.
    InMemoryAccessibilityElement &setSelectedRange(QVariant range);
    // Adds `child` as the last child and makes this element its parent.
    Ptr add(const Ptr &child);
    Ptr add(const QString &role) { return add(create(role)); }

    AccessibilityRead<QString> text(TextAttribute attribute) const override;
    AccessibilityRead<AccessibilityElementPtr> element(ElementAttribute attribute) const override;
    AccessibilityRead<QList<AccessibilityElementPtr>> children(int limit) const override;
    AccessibilityRead<TextRange> selectedTextRange() const override;
    AccessibilityRead<QString> stringForRange(TextRange range) const override;

    // Reads of a secure field's protected values, shared by all elements of a test.
    static int &secretReads();

private:
    bool isSecure() const;

    QMap<TextAttribute, QVariant> m_texts;
    QMap<TextAttribute, AccessibilityStatus> m_textFailures;
    QMap<ElementAttribute, AccessibilityStatus> m_elementFailures;
    std::weak_ptr<InMemoryAccessibilityElement> m_parent;
    std::vector<Ptr> m_children;
    Ptr m_titleElement;
    Ptr m_focusedWindow;
    Ptr m_focusedElement;
    QVariant m_selectedRange;
};

class InMemoryAccessibilityTree final : public AccessibilityTree {
public:
    std::optional<FrontmostApplication> frontmostApplication() override { return frontmost; }

    // Makes an application element the frontmost one and returns it.
    InMemoryAccessibilityElement::Ptr setFrontmost(std::optional<QString> name, std::optional<QString> bundleId);

    std::optional<FrontmostApplication> frontmost;
};

} // namespace Velmo

Q_DECLARE_METATYPE(Velmo::TextRange)
