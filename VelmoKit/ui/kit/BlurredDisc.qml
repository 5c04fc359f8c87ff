import QtQuick

// A disc of `diameter` in `color`, blurred by `blur`: solid in the middle and fading to
// nothing over `blur` either side of its edge, as a Gaussian blur of the disc looks. Drawn
// once as a radial gradient, so it looks the same with every scene graph backend. The item
// is the blurred extent: the disc's centre is the item's centre.
Canvas {
    id: root

    property real diameter: 100
    property real blur: 20
    property color color: "black"

    readonly property real outerRadius: diameter / 2 + blur

    width: 2 * outerRadius
    height: 2 * outerRadius
    onColorChanged: requestPaint()
    onDiameterChanged: requestPaint()
    onBlurChanged: requestPaint()

    onPaint: {
        const context = getContext("2d")
        context.reset()
        const r = outerRadius
        if (r <= 0)
            return
        const inner = Math.max(0, diameter / 2 - blur) / r
        const gradient = context.createRadialGradient(r, r, 0, r, r, r)
        const c = root.color
        const at = alpha => "rgba(" + Math.round(c.r * 255) + "," + Math.round(c.g * 255) + ","
                            + Math.round(c.b * 255) + "," + c.a * alpha + ")"
        gradient.addColorStop(0, at(1))
        gradient.addColorStop(inner, at(1))
        // Smooth shoulders either side of the edge, half strength on the edge itself.
        gradient.addColorStop(inner + (1 - inner) * 0.25, at(0.85))
        gradient.addColorStop(inner + (1 - inner) * 0.5, at(0.5))
        gradient.addColorStop(inner + (1 - inner) * 0.75, at(0.15))
        gradient.addColorStop(1, at(0))
        context.fillStyle = gradient
        context.fillRect(0, 0, width, height)
    }
}
