// The accessibility tree of the other applications on the desktop: the frontmost
// application, its focused window and element, and the attributes of each element.
// AtspiAccessibilityTree (platform/linux) reads it over the AT-SPI bus;
// InMemoryAccessibilityTree is a model that tests build by hand. One thread only (for
// AtspiAccessibilityTree, the executor it belongs to).
//
// Every read returns a status and, on success, a value. A value of another kind than the
// read expects (a number where text was asked) reads as success without a value. Elements
// whose role is secureTextField never give their value, their selection or any range of
// their text, whatever the caller asks.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Velmo {

// Status of one read, printed as a decimal number in the log.
enum class AccessibilityStatus : int {
    success = 0,
    failure = 1,        // the application answered with an error
    noValue = 2,        // the element has no such value
    unsupported = 3,    // the element does not offer the attribute
    cannotComplete = 4, // the application did not answer in time, or is gone
    notEnabled = 5,     // the accessibility bus is not reachable
};

// The roles the program tells apart. Every backend maps its own roles onto these names.
namespace AccessibilityRole {
inline const QString textField = QStringLiteral("AXTextField");
inline const QString textArea = QStringLiteral("AXTextArea");
inline const QString secureTextField = QStringLiteral("AXSecureTextField");
inline const QString comboBox = QStringLiteral("AXComboBox");
inline const QString popUpButton = QStringLiteral("AXPopUpButton");
inline const QString group = QStringLiteral("AXGroup");
inline const QString window = QStringLiteral("AXWindow");
inline const QString application = QStringLiteral("AXApplication");
inline const QString staticText = QStringLiteral("AXStaticText");
inline const QString button = QStringLiteral("AXButton");
inline const QString terminal = QStringLiteral("AXTerminal");
inline const QString unknown = QStringLiteral("AXUnknown");
} // namespace AccessibilityRole

enum class TextAttribute {
    role,
    roleDescription,
    title,
    description,
    placeholder,
    identifier,
    value,
    selectedText,
};

enum class ElementAttribute {
    focusedWindow,  // of an application
    focusedElement, // of an application
    parent,
    titleElement, // the element that labels this one
};

// A run of text as the application counts it.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;
    bool operator==(const TextRange &) const = default;
};

template<class T>
struct AccessibilityRead {
    AccessibilityStatus status = AccessibilityStatus::noValue;
    std::optional<T> value;

    bool succeeded() const { return status == AccessibilityStatus::success; }
};

class AccessibilityElement;
using AccessibilityElementPtr = std::shared_ptr<const AccessibilityElement>;

class AccessibilityElement {
public:
    virtual ~AccessibilityElement() = default;
    virtual AccessibilityRead<QString> text(TextAttribute attribute) const = 0;
    virtual AccessibilityRead<AccessibilityElementPtr> element(ElementAttribute attribute) const = 0;
    // At most the first `limit` children, in order.
    virtual AccessibilityRead<QList<AccessibilityElementPtr>> children(int limit) const = 0;
    virtual AccessibilityRead<TextRange> selectedTextRange() const = 0;
    virtual AccessibilityRead<QString> stringForRange(TextRange range) const = 0;
};

struct FrontmostApplication {
    std::optional<QString> localizedName;
    std::optional<QString> bundleId;
    AccessibilityElementPtr element; // the application's own element
    // The toolkit its widgets are made with, as it names it ("GTK", "Qt"); none where it does
    // not tell.
    std::optional<QString> toolkit = {};
};

class AccessibilityTree {
public:
    virtual ~AccessibilityTree() = default;
    // The application whose window is active, if any.
    virtual std::optional<FrontmostApplication> frontmostApplication() = 0;
};

} // namespace Velmo
