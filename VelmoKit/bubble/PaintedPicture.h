// A smoothed picture that depends only on its item's own properties: a change of one paints
// it again, and the window's frames in between copy it. The bubble's still parts are these,
// so a waveform frame, which repaints what lies under the bars, only copies them.
#pragma once

#include <QQuickPaintedItem>

namespace Velmo {

class PaintedPicture : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit PaintedPicture(QQuickItem *parent = nullptr)
        : QQuickPaintedItem(parent)
    {
        setAntialiasing(true);
    }

signals:
    void pictureChanged();

protected:
    // Sets a property the picture shows.
    template <typename T>
    void change(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit pictureChanged();
        update();
    }
};

} // namespace Velmo
