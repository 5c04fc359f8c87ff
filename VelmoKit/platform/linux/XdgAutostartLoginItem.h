// The login item on freedesktop desktops: an autostart entry
// "$XDG_CONFIG_HOME/autostart/<app id>.desktop" (~/.config when the variable is unset)
// that starts the app's program at login. The desktop's own settings switch such an
// entry off with Hidden=true or X-GNOME-Autostart-enabled=false, which reads as
// "requires approval": the user turns it back on there.
#pragma once

#include "platform/LoginItem.h"

#include <QStringList>

namespace Velmo {

class XdgAutostartLoginItem final : public LoginItem {
public:
    struct Options {
        QString appId = QStringLiteral(VELMO_APP_ID);
        QString displayName = QStringLiteral("Velmo Rire");
        // The program to start; empty means the running executable.
        QString programPath;
        // The configuration home; empty means $XDG_CONFIG_HOME, else ~/.config.
        QString configHome;
    };

    XdgAutostartLoginItem();
    explicit XdgAutostartLoginItem(Options options);

    Status status() const override;
    void registerItem() override;
    void unregisterItem() override;

    // Points an existing entry at the program when its Exec (or TryExec) names another
    // (the program moved, or another copy of it runs now), keeping the rest of the entry,
    // the desktop's switches included. No entry: nothing to do. True when the entry was rewritten.
    bool refreshProgram();

    // The entry's path; empty when no configuration home can be found.
    QString entryPath() const;

    // The Exec value for a command line, quoted and escaped as desktop entries require.
    static QString execLine(const QStringList &arguments);

private:
    QString programPath() const;

    Options m_options;
};

} // namespace Velmo
