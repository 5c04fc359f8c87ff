// Other programs' input as the Qt xcb platform's connection brings it to this process: raw
// input (XInput 2) events counted as Qt hands them to the main thread.
#pragma once

#include "platform/linux/QtXcbConnection.h"
#include "support/EventLoop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>

namespace Velmo::Testing {

// Counts the raw input (XInput 2) the Qt connection brings this process. A mark sent to
// ourselves through the server comes back behind every event the server sent before it.
class QtConnectionRawInput final : public QAbstractNativeEventFilter {
public:
    QtConnectionRawInput()
        : m_connection(qtXcbConnection())
        , m_window(xcb_generate_id(m_connection))
        , m_xinput(xcb_get_extension_data(m_connection, &xcb_input_id)->major_opcode)
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~QtConnectionRawInput() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

    // The events heard up to now; -1 when the mark never came back.
    int heard()
    {
        xcb_client_message_event_t mark{};
        mark.response_type = XCB_CLIENT_MESSAGE;
        mark.format = 32;
        mark.window = m_window;
        mark.data.data32[0] = ++m_marksSent;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&mark));
        xcb_flush(m_connection);
        if (!waitUntil([&] { return m_marksBack == m_marksSent; }))
            return -1;
        return m_rawEvents;
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE && reinterpret_cast<const xcb_client_message_event_t *>(event)->window == m_window) {
            m_marksBack = reinterpret_cast<const xcb_client_message_event_t *>(event)->data.data32[0];
            return true;
        }
        if (type != XCB_GE_GENERIC || reinterpret_cast<const xcb_ge_generic_event_t *>(event)->extension != m_xinput)
            return false;
        const std::uint16_t kind = reinterpret_cast<const xcb_ge_generic_event_t *>(event)->event_type;
        m_rawEvents += kind >= XCB_INPUT_RAW_KEY_PRESS && kind <= XCB_INPUT_RAW_MOTION ? 1 : 0;
        return false;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    std::uint8_t m_xinput;
    std::uint32_t m_marksSent = 0;
    std::uint32_t m_marksBack = 0;
    int m_rawEvents = 0;
};

} // namespace Velmo::Testing
