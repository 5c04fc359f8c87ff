/*
 * Serves tinted symbol images to QML: source() builds the address from the name and the colour,
 * and requestImage() splits that id back, loads the SVG from the resources at the asked size and
 * repaints it in the colour.
 */
#include "ui/kit/SymbolImageProvider.h"

#include "ui/kit/Symbols.h"

#include <QImageReader>
#include <QPainter>

namespace Velmo {

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QUrl SymbolImageProvider::source(const QString &name, const QColor &color)
{
    if (Symbols::source(name).isEmpty())
        return {};
    // Without its '#', which would start the address's fragment.
    return QUrl(QStringLiteral("image://%1/%2/%3").arg(providerId, name, color.name(QColor::HexArgb).mid(1)));
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The id is split at its last slash: "globe/ffff0000" gives the name "globe" and the colour
    // "#ffff0000". No slash, an unknown name or an invalid colour yields a null image.
    const qsizetype slash = id.lastIndexOf('/');
    const QUrl file = Symbols::source(id.left(slash));
    const QColor color(QLatin1Char('#') + id.mid(slash + 1));
    if (slash < 0 || file.isEmpty() || !color.isValid())
        return {};

    QImageReader reader(QLatin1Char(':') + file.path());
    if (!requestedSize.isEmpty())
        reader.setScaledSize(requestedSize);
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The drawing's own shape and transparency, in the colour asked for.
    QPainter painter(&image);
    // SourceIn keeps each pixel's alpha and replaces its colour, which relies on the premultiplied
    // ARGB format converted to above.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    if (size)
        *size = image.size();
    return image;
}

} // namespace Velmo
