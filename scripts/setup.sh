#!/bin/sh
# Installs every Debian package the build, the app and the tests need.
# Idempotent: packages already present are skipped; run as root on Debian 12.
set -eu

PACKAGES="
build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
qt6-declarative-private-dev
qt6-websockets-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
qt6-qpa-plugins libqt6svg6 qml6-module-qtquick qml6-module-qtquick-controls
qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
qml6-module-qtquick-templates qml6-module-qttest qml6-module-qtquick-dialogs
qml6-module-qtqml qml6-module-qtqml-models
qcoro-qt6-dev qtkeychain-qt6-dev zlib1g-dev
libgtest-dev libgmock-dev googletest libbenchmark-dev
pulseaudio pulseaudio-utils espeak-ng sox libpulse-dev
gnome-keyring dbus dbus-x11 libsecret-tools openssl ca-certificates
xvfb xauth xdotool x11-utils x11-xkb-utils openbox trayer xterm less gnome-terminal alacritty
qterminal terminology xfce4-terminal cool-retro-term termit pterm gnome-console zutty fonts-dejavu-core
geany kate konsole
chromium firefox-esr emacs-gtk vim-gtk3 libreoffice-writer libreoffice-gtk3
python3-gi gir1.2-gtk-3.0 gir1.2-vte-2.91
libxcb1-dev libxcb-xkb-dev libxcb-xinput-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-res0-dev
at-spi2-core libatspi2.0-dev
orca speech-dispatcher speech-dispatcher-espeak-ng python3-speechd
libicu-dev
dpkg-dev file appstream desktop-file-utils libglib2.0-bin e2fsprogs lintian xdg-utils
gdb procps
fonts-quicksand fonts-ebgaramond fonts-wqy-microhei
fonts-lohit-deva
"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
else
    echo "setup: all packages present"
fi
