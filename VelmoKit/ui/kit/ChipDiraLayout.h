// The wrapping row of chips (language choices, output-language chips) as a QML item: its
// visible children keep their implicit size and are placed by chipFlow() within the
// item's width. Its implicit width is the single row; its implicit height follows the
// width it is given. The alignment is accepted for callers; rows always start at the
// leading edge.
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace Velmo {

class ChipDiraLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal runSpacing READ runSpacing WRITE setRunSpacing NOTIFY runSpacingChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)

public:
    explicit ChipDiraLayout(QQuickItem *parent = nullptr);

    qreal spacing() const { return m_spacing; }
    void setSpacing(qreal spacing);
    qreal runSpacing() const { return m_runSpacing; }
    void setRunSpacing(qreal runSpacing);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

Q_SIGNALS:
    void spacingChanged();
    void runSpacingChanged();
    void alignmentChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;

private:
    QList<QQuickItem *> chips() const;
    void watch(QQuickItem *child);

    qreal m_spacing = 8;
    qreal m_runSpacing = 8;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

} // namespace Velmo
