// Draws the kit's symbols for QML images at the size asked and in one colour: the
// image "image://velmo-symbol/<name>/<aarrggbb>". The colour is part of the address, so
// every tint is its own cached picture.
#pragma once

#include <QQuickImageProvider>

namespace Velmo {

class SymbolImageProvider final : public QQuickImageProvider {
public:
    static constexpr const char *providerId = "velmo-symbol";

    SymbolImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The address of a symbol in a colour; empty for a name the set does not have.
    static QUrl source(const QString &name, const QColor &color);
};

} // namespace Velmo
