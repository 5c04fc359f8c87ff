// The clipboard model for tests. Another program is played by the test: `copyFromOtherApp`
// writes as one would, `pasteIntoOtherApp` reads our data as a paste target would.
#pragma once

#include "platform/Clipboard.h"

namespace Velmo {

class InMemoryClipboard final : public Clipboard {
public:
    std::uint64_t changeCount() const override { return m_changeCount; }
    std::optional<QString> text() const override
    {
        for (const auto &[type, bytes] : m_contents.formats) {
            if (type == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
        return std::nullopt;
    }
    ClipboardContents contents() const override { return m_contents; }
    void setContents(const ClipboardContents &contents) override
    {
        m_contents = contents;
        m_ownedByUs = !contents.isEmpty();
        ++m_changeCount;
        ++writesByUs;
    }
    void setDataTakenHandler(std::function<void()> handler) override { m_dataTaken = std::move(handler); }

    void copyFromOtherApp(const ClipboardContents &contents)
    {
        m_contents = contents;
        m_ownedByUs = false;
        ++m_changeCount;
    }
    // What a paste target receives; tells our handler when the data was ours.
    std::optional<QString> pasteIntoOtherApp()
    {
        if (m_ownedByUs && m_dataTaken)
            m_dataTaken();
        return text();
    }

    int writesByUs = 0;

private:
    ClipboardContents m_contents;
    std::uint64_t m_changeCount = 0;
    bool m_ownedByUs = false;
    std::function<void()> m_dataTaken;
};

} // namespace Velmo
