// Draws every built-in picture of Vornika (window skin, buttons, logo, share
// marks, tray menu images, tray icon, overlay cursor) and writes them as
// 8-bit RGBA PNG files. The pictures are committed in resources/png and
// embedded by resources/CMakeLists.txt; the build never runs this program.
//
// Regenerate after changing a drawing:
//   cmake --build <build> --target vornika-draw-art
//   <build>/resources/art/vornika-draw-art resources/png [mock-up folder]
//   <build>/resources/art/vornika-draw-art --icons packaging/icons
// The optional second folder receives mock-ups of the three windows with their
// texts in place, for a quick look at the skin without starting the program.
// --icons draws the application icon of the desktop menu (the tray icon's
// mark at the icon theme's sizes, and as SVG) into the packaging files.
// Everything is drawn from code (no fonts beyond DejaVu Sans, no bitmaps), so
// the output only depends on this file and Qt's rasteriser.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <array>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

QString OutDir;
int Failures = 0;
// The density Draw() works at: the window pictures are drawn once for
// ordinary screens and again for 1.5 and 2 screen pixels per design pixel
// ("<name>@150", "<name>@200"), each at its design size scaled and rounded
// as the windows round.
qreal Density = 1;
QString DensitySuffix;

// Brand palette: a calm blue for actions, greys for chrome, the link green and
// the progress orange of the windows' texts.
const QColor kBlue(0x2F, 0x7B, 0xEA);
const QColor kBlueDark(0x1B, 0x5C, 0xC4);
const QColor kBlueDeep(0x15, 0x49, 0x9E);
const QColor kBlueLight(0x5C, 0xA2, 0xFF);
const QColor kInk(0x5F, 0x6B, 0x7E);
const QColor kInkDark(0x2E, 0x38, 0x48);
const QColor kRed(0xE5, 0x48, 0x4D);
const QColor kRedDark(0xC2, 0x32, 0x37);
const QColor kOrange(0xFA, 0x93, 0x00);
const QColor kGreen(0x53, 0xC1, 0x57);

QImage Canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void Save(const QImage& img, const QString& name, const QString& dir = OutDir) {
    const QString path = dir + "/" + name + ".png";
    // Straight alpha, 8 bits per channel: what the picture loader expects.
    if (!img.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++Failures;
    }
}

// One picture: design size, name and the drawing (in design pixels) on an
// antialiased painter, at the current density.
void Draw(const QString& name, int w, int h, const std::function<void(QPainter&)>& paint) {
    const int dw = qRound(w * Density), dh = qRound(h * Density);
    QImage img = Canvas(dw, dh);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (dw != w || dh != h) p.scale(qreal(dw) / w, qreal(dh) / h);
        paint(p);
    }
    Save(img, name + DensitySuffix);
}

QPen RoundPen(const QColor& c, qreal width) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath Rounded(const QRectF& r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QFont MarkFont(qreal pixels, int weight = QFont::Bold) {
    QFont f("DejaVu Sans");
    f.setPixelSize(qRound(pixels));
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A glyph as a path centred on `centre` (optical centre = bounding box centre).
QPainterPath LetterPath(const QString& text, const QFont& font, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    path.translate(centre - b.center());
    return path;
}

// A gear of `teeth` teeth around `c`.
QPainterPath GearPath(QPointF c, qreal outer, qreal inner, qreal hole, int teeth) {
    QPainterPath gear;
    const int steps = teeth * 4;
    for (int i = 0; i < steps; ++i) {
        const qreal a = 2 * M_PI * i / steps - M_PI / 2;
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF pt = c + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0) gear.moveTo(pt);
        else gear.lineTo(pt);
    }
    gear.closeSubpath();
    QPainterPath h;
    h.addEllipse(c, hole, hole);
    return gear.subtracted(h);
}

// ---------------------------------------------------------------- window skin

void DrawWindow() {
    Draw("wnd_norm", 300, 120, [](QPainter& p) {
        // Soft outer edge: a faint ring that lifts the panel off any desktop.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(16, 28, 48, 40));
        p.drawPath(Rounded(QRectF(0, 0, 300, 120), 12));

        const QRectF body(1, 1, 298, 118);
        const QPainterPath bodyPath = Rounded(body, 11);
        QLinearGradient bg(0, 0, 0, 120);
        bg.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
        bg.setColorAt(0.6, QColor(0xF7, 0xF9, 0xFC));
        bg.setColorAt(1.0, QColor(0xEC, 0xF0, 0xF6));
        p.setBrush(bg);
        p.drawPath(bodyPath);

        p.save();
        p.setClipPath(bodyPath);
        // Accent line along the top edge.
        QLinearGradient accent(0, 0, 300, 0);
        accent.setColorAt(0.0, kBlueLight);
        accent.setColorAt(1.0, kBlue);
        p.setBrush(accent);
        p.drawRect(QRectF(0, 0, 300, 3));
        // Footer band that holds the two large buttons.
        QLinearGradient foot(0, 84, 0, 120);
        foot.setColorAt(0.0, QColor(0xEE, 0xF2, 0xF8));
        foot.setColorAt(1.0, QColor(0xE4, 0xEA, 0xF2));
        p.setBrush(foot);
        p.drawRect(QRectF(0, 84, 300, 40));
        p.setPen(QPen(QColor(0xD8, 0xDF, 0xE9), 1));
        p.drawLine(QPointF(1, 84.5), QPointF(299, 84.5));
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.drawLine(QPointF(1, 85.5), QPointF(299, 85.5));
        p.restore();

        // Hairline border keeps the edge crisp on light desktops.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xC5, 0xCE, 0xDB), 1));
        p.drawPath(Rounded(body.adjusted(0.5, 0.5, -0.5, -0.5), 10.5));
    });
}

// The large buttons carry a white bold caption drawn by the window, so the
// face is a saturated blue in both states.
void DrawBigButton(const QString& name, bool down) {
    Draw(name, 112, 32, [down](QPainter& p) {
        // The face is centred where the caption is (the middle of 112 x 32)
        // and keeps the bottom row clear of the window's border below it.
        const QRectF face = down ? QRectF(1, 3.5, 110, 27) : QRectF(1, 2.5, 110, 27);
        p.setPen(Qt::NoPen);
        if (!down) {
            p.setBrush(QColor(20, 50, 110, 60));
            p.drawPath(Rounded(face.translated(0, 1), 8));
        }
        QLinearGradient g(0, face.top(), 0, face.bottom());
        if (down) {
            g.setColorAt(0.0, kBlueDeep);
            g.setColorAt(1.0, kBlueDark);
        } else {
            g.setColorAt(0.0, kBlueLight);
            g.setColorAt(0.5, kBlue);
            g.setColorAt(1.0, kBlueDark);
        }
        p.setBrush(g);
        p.drawPath(Rounded(face, 8));
        p.save();
        p.setClipPath(Rounded(face, 8));
        if (down) {
            // Inner shadow along the top: the face looks pushed in.
            QLinearGradient inner(0, face.top(), 0, face.top() + 6);
            inner.setColorAt(0.0, QColor(0, 0, 0, 70));
            inner.setColorAt(1.0, QColor(0, 0, 0, 0));
            p.setBrush(inner);
            p.drawRect(face);
        } else {
            // Gloss on the upper half.
            QLinearGradient gloss(0, face.top(), 0, face.center().y());
            gloss.setColorAt(0.0, QColor(255, 255, 255, 60));
            gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
            p.setBrush(gloss);
            p.drawRect(QRectF(face.left(), face.top(), face.width(), face.height() / 2));
        }
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(down ? QColor(0x10, 0x3A, 0x80) : QColor(0x17, 0x55, 0xB8), 1));
        p.drawPath(Rounded(face.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
    });
}

// Pressed look of the small chrome buttons: a light rounded pad.
void Pad(QPainter& p, const QRectF& r) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0xE3, 0xF1));
    p.drawPath(Rounded(r, 3.5));
}

void DrawChrome() {
    for (bool down : {false, true}) {
        Draw(down ? "bck_down" : "bck_norm", 20, 16, [down](QPainter& p) {
            if (down) Pad(p, QRectF(0.5, 0.5, 19, 15));
            p.setPen(RoundPen(down ? kBlueDark : kInk, 1.9));
            p.setBrush(Qt::NoBrush);
            QPainterPath arrow;
            arrow.moveTo(9, 3.5);
            arrow.lineTo(4.5, 8);
            arrow.lineTo(9, 12.5);
            arrow.moveTo(5, 8);
            arrow.lineTo(15.5, 8);
            p.drawPath(arrow);
        });
        Draw(down ? "set_down" : "set_norm", 15, 15, [down](QPainter& p) {
            if (down) Pad(p, QRectF(0, 0, 15, 15));
            p.setPen(Qt::NoPen);
            p.setBrush(down ? kBlueDark : kInk);
            p.drawPath(GearPath(QPointF(7.5, 7.5), 6.3, 4.6, 1.9, 8));
        });
        Draw(down ? "cl_down" : "cl_norm", 15, 15, [down](QPainter& p) {
            if (down) {
                p.setPen(Qt::NoPen);
                p.setBrush(kRed);
                p.drawEllipse(QRectF(0.5, 0.5, 14, 14));
            }
            p.setPen(RoundPen(down ? Qt::white : kInk, 1.8));
            p.drawLine(QPointF(4.5, 4.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 4.5), QPointF(4.5, 10.5));
        });
    }
}

// ------------------------------------------------------------------- logo mark

// The Vornika mark: a blue squircle with viewfinder corners and a bold "V".
// Its shapes in one place, for the painter and for the SVG icon alike.
struct MarkShapes {
    explicit MarkShapes(const QRectF& box)
        : box(box),
          s(box.width()),
          radius(s * 0.24),
          shadowDrop(s * 0.035),
          frame(box.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2)),
          arm(s * 0.14),
          cornerPen(qMax(1.2, s * 0.05)),
          vPen(qMax(1.6, s * 0.095)),
          lightCentre(box.topLeft() + QPointF(s * 0.2, s * 0.1)),
          lightRadius(s * 0.9) {
        const QPointF c = box.center();
        vPoints[0] = c + QPointF(-s * 0.17, -s * 0.14);
        vPoints[1] = c + QPointF(0, s * 0.16);
        vPoints[2] = c + QPointF(s * 0.17, -s * 0.14);
        const qreal d = s * 0.1;
        dot = QRectF(frame.right() - d * 0.2 - d, frame.top() + d * 0.2, d, d);
        const QPointF at[4] = {frame.topLeft(), frame.topRight(), frame.bottomRight(), frame.bottomLeft()};
        const int sx[4] = {1, -1, -1, 1};
        const int sy[4] = {1, 1, -1, -1};
        for (int i = 0; i < 4; ++i)
            corners[i] = {at[i] + QPointF(0, sy[i] * arm), at[i], at[i] + QPointF(sx[i] * arm, 0)};
    }

    QRectF box;
    qreal s, radius, shadowDrop;
    QRectF frame;
    qreal arm, cornerPen, vPen;
    QPointF lightCentre;
    qreal lightRadius;
    std::array<std::array<QPointF, 3>, 4> corners;  // each corner: arm end, corner, arm end
    std::array<QPointF, 3> vPoints;
    QRectF dot;
};

// The body gradient, top-left to bottom-right.
const std::array<std::pair<qreal, QColor>, 3> kMarkStops = {
    {{0.0, QColor(0x6A, 0xB0, 0xFF)}, {0.55, kBlue}, {1.0, kBlueDeep}}};
const QColor kMarkShadow(16, 40, 90, 55);
const QColor kMarkLight(255, 255, 255, 60);
const QColor kMarkCorners(255, 255, 255, 230);

void PaintMark(QPainter& p, const QRectF& box) {
    const MarkShapes m(box);
    p.setPen(Qt::NoPen);
    p.setBrush(kMarkShadow);
    p.drawPath(Rounded(box.translated(0, m.shadowDrop), m.radius));

    QLinearGradient g(box.topLeft(), box.bottomRight());
    for (const auto& [at, colour] : kMarkStops) g.setColorAt(at, colour);
    p.setBrush(g);
    p.drawPath(Rounded(box, m.radius));

    // Gentle light from the top-left corner.
    QRadialGradient light(m.lightCentre, m.lightRadius);
    light.setColorAt(0.0, kMarkLight);
    light.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(light);
    p.drawPath(Rounded(box, m.radius));

    // Viewfinder corners.
    p.setPen(RoundPen(kMarkCorners, m.cornerPen));
    p.setBrush(Qt::NoBrush);
    for (const auto& corner : m.corners) {
        QPainterPath c;
        c.moveTo(corner[0]);
        c.lineTo(corner[1]);
        c.lineTo(corner[2]);
        p.drawPath(c);
    }

    // The "V", drawn as two strokes meeting at the bottom.
    QPainterPath v;
    v.moveTo(m.vPoints[0]);
    v.lineTo(m.vPoints[1]);
    v.lineTo(m.vPoints[2]);
    p.setPen(RoundPen(Qt::white, m.vPen));
    p.drawPath(v);

    // The shutter dot.
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(m.dot);
}

void DrawLogo() { Draw("logo", 81, 64, [](QPainter& p) { PaintMark(p, QRectF(12, 2, 57, 57)); }); }

// IconBox comes below: the tray icon shares the desktop icon's margins.
QRectF IconBox(qreal size);

// The tray icon at the sizes trays ask for ("tray_icon_<size>"), drawn for
// each so that none is a blurred copy of another; "tray_icon" is the largest.
void DrawTrayIcon() {
    Draw("tray_icon", 64, 64, [](QPainter& p) { PaintMark(p, QRectF(2, 1, 60, 60)); });
    for (int size : {16, 22, 24, 32, 48})
        Draw(QString("tray_icon_%1").arg(size), size, size, [size](QPainter& p) { PaintMark(p, IconBox(size)); });
}

// ------------------------------------------------------------ application icon

// The mark on a square canvas of the desktop's icon sizes, with a margin for
// its shadow: the same picture as the tray icon.
QRectF IconBox(qreal size) {
    const qreal margin = size / 32;
    return QRectF(margin, margin * 0.5, size - 2 * margin, size - 2 * margin);
}

QString SvgNumber(qreal v) { return QString::number(v, 'f', 2); }

QString SvgColour(const QColor& c) {
    return QString("fill=\"%1\"%2").arg(c.name(QColor::HexRgb).toUpper(),
        c.alpha() == 255 ? QString() : QString(" fill-opacity=\"%1\"").arg(SvgNumber(c.alphaF())));
}

QString SvgStroke(const QColor& c, qreal width) {
    QString text = QString("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" stroke-linecap=\"round\" "
                           "stroke-linejoin=\"round\"").arg(c.name(QColor::HexRgb).toUpper(), SvgNumber(width));
    if (c.alpha() != 255) text += QString(" stroke-opacity=\"%1\"").arg(SvgNumber(c.alphaF()));
    return text;
}

QString SvgRoundedRect(const QRectF& r, qreal radius, const QString& paint) {
    return QString("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
        .arg(SvgNumber(r.x()), SvgNumber(r.y()), SvgNumber(r.width()), SvgNumber(r.height()), SvgNumber(radius), paint);
}

QString SvgPolyline(const QPointF* points, int count, const QString& paint) {
    QString list;
    for (int i = 0; i < count; ++i) list += QString("%1%2,%3").arg(i ? " " : "", SvgNumber(points[i].x()), SvgNumber(points[i].y()));
    return QString("  <polyline points=\"%1\" %2/>\n").arg(list, paint);
}

// The mark as an SVG document of `size` units, shape for shape as PaintMark draws it.
QString MarkSvg(int size) {
    const QRectF box = IconBox(size);
    const MarkShapes m(box);
    QString stops;
    for (const auto& [at, colour] : kMarkStops)
        stops += QString("      <stop offset=\"%1\" stop-color=\"%2\"/>\n").arg(SvgNumber(at), colour.name().toUpper());
    QString svg = QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
                          "  <defs>\n"
                          "    <linearGradient id=\"body\" gradientUnits=\"userSpaceOnUse\" x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n"
                          "%6"
                          "    </linearGradient>\n"
                          "    <radialGradient id=\"light\" gradientUnits=\"userSpaceOnUse\" cx=\"%7\" cy=\"%8\" r=\"%9\">\n")
                      .arg(QString::number(size), SvgNumber(box.left()), SvgNumber(box.top()), SvgNumber(box.right()),
                           SvgNumber(box.bottom()), stops, SvgNumber(m.lightCentre.x()), SvgNumber(m.lightCentre.y()),
                           SvgNumber(m.lightRadius));
    svg += QString("      <stop offset=\"0\" stop-color=\"#FFFFFF\" stop-opacity=\"%1\"/>\n"
                   "      <stop offset=\"1\" stop-color=\"#FFFFFF\" stop-opacity=\"0\"/>\n"
                   "    </radialGradient>\n"
                   "  </defs>\n").arg(SvgNumber(kMarkLight.alphaF()));
    svg += SvgRoundedRect(box.translated(0, m.shadowDrop), m.radius, SvgColour(kMarkShadow));
    svg += SvgRoundedRect(box, m.radius, "fill=\"url(#body)\"");
    svg += SvgRoundedRect(box, m.radius, "fill=\"url(#light)\"");
    for (const auto& corner : m.corners) svg += SvgPolyline(corner.data(), 3, SvgStroke(kMarkCorners, m.cornerPen));
    svg += SvgPolyline(m.vPoints.data(), 3, SvgStroke(Qt::white, m.vPen));
    svg += QString("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" %4/>\n")
               .arg(SvgNumber(m.dot.center().x()), SvgNumber(m.dot.center().y()), SvgNumber(m.dot.width() / 2),
                    SvgColour(kOrange));
    svg += "</svg>\n";
    return svg;
}

// The application icon for the desktop's icon theme: vornika-<size>.png at
// each size the theme asks for, and vornika.svg.
void DrawAppIcons(const QString& dir) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage img = Canvas(size, size);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            PaintMark(p, IconBox(size));
        }
        Save(img, QString("vornika-%1").arg(size), dir);
    }
    QFile svg(dir + "/vornika.svg");
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) || svg.write(MarkSvg(256).toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        ++Failures;
    }
}

// ------------------------------------------------------------- share and list

void DrawLetterMark(const QString& name, const QString& letter, QColor colour) {
    Draw(name, 12, 12, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(Rounded(QRectF(0, 0, 12, 12), 3));
        p.setBrush(Qt::white);
        p.drawPath(LetterPath(letter, MarkFont(9.5), QPointF(6, 6)));
    });
}

void DrawShare() {
    struct Mark { const char* base; const char* letter; QColor colour; };
    const Mark marks[] = {
        {"s_b", "B", QColor(0x4C, 0x75, 0xA3)},
        {"s_t", "t", QColor(0x1D, 0x9B, 0xF0)},
        {"s_o", "O", QColor(0xEE, 0x82, 0x08)},
        {"s_f", "f", QColor(0x3B, 0x59, 0x98)},
    };
    for (const Mark& m : marks) {
        DrawLetterMark(QString(m.base) + "_norm", m.letter, m.colour);
        DrawLetterMark(QString(m.base) + "_down", m.letter, m.colour.darker(135));
    }
}

void DrawListCommands() {
    for (bool down : {false, true}) {
        const QColor ink = down ? kBlueDeep : kBlue;
        Draw(down ? "brw_down" : "brw_norm", 12, 12, [ink](QPainter& p) {
            // A globe: the page opens in the browser.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ink, 1.2));
            p.drawEllipse(QRectF(0.8, 0.8, 10.4, 10.4));
            p.setPen(QPen(ink, 1.0));
            p.drawEllipse(QRectF(3.6, 0.8, 4.8, 10.4));
            p.drawLine(QPointF(1, 6), QPointF(11, 6));
        });
        Draw(down ? "clp_down" : "clp_norm", 12, 12, [ink](QPainter& p) {
            // Two sheets: copy the links.
            p.setPen(QPen(ink, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawPath(Rounded(QRectF(0.8, 0.8, 7, 7.6), 1.5));
            p.setBrush(Qt::white);
            p.drawPath(Rounded(QRectF(4.2, 3.6, 7, 7.6), 1.5));
        });
        Draw(down ? "erase_d" : "erase_n", 14, 14, [down](QPainter& p) {
            // A bin: erase the list.
            const QColor c = down ? kRedDark : kRed;
            p.setPen(RoundPen(c, 1.3));
            p.setBrush(Qt::NoBrush);
            p.drawLine(QPointF(2, 3.5), QPointF(12, 3.5));
            p.drawLine(QPointF(5.5, 3.5), QPointF(5.5, 1.8));
            p.drawLine(QPointF(5.5, 1.8), QPointF(8.5, 1.8));
            p.drawLine(QPointF(8.5, 1.8), QPointF(8.5, 3.5));
            QPainterPath can;
            can.moveTo(3.2, 3.5);
            can.lineTo(4, 12.3);
            can.lineTo(10, 12.3);
            can.lineTo(10.8, 3.5);
            p.drawPath(can);
            p.setPen(QPen(c, 1.0));
            p.drawLine(QPointF(7, 5.8), QPointF(7, 10.2));
            p.drawLine(QPointF(5.3, 5.8), QPointF(5.6, 10.2));
            p.drawLine(QPointF(8.7, 5.8), QPointF(8.4, 10.2));
        });
    }
    Draw("del_norm", 8, 8, [](QPainter& p) {
        p.setPen(RoundPen(kRed, 1.5));
        p.drawLine(QPointF(1.5, 1.5), QPointF(6.5, 6.5));
        p.drawLine(QPointF(6.5, 1.5), QPointF(1.5, 6.5));
    });
}

// ------------------------------------------------------------ tray menu images

void Monitor(QPainter& p, const QColor& frame, const QColor& screen) {
    p.setPen(QPen(frame, 1.2));
    p.setBrush(screen);
    p.drawPath(Rounded(QRectF(1.1, 2.1, 13.8, 9.4), 1.5));
    p.setPen(RoundPen(frame, 1.4));
    p.drawLine(QPointF(8, 11.8), QPointF(8, 13.6));
    p.drawLine(QPointF(5, 14), QPointF(11, 14));
}

void Brackets(QPainter& p, const QRectF& r, qreal arm, const QPen& pen) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    const int sx[4] = {1, -1, -1, 1};
    const int sy[4] = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        QPainterPath path;
        path.moveTo(c[i] + QPointF(0, sy[i] * arm));
        path.lineTo(c[i]);
        path.lineTo(c[i] + QPointF(sx[i] * arm, 0));
        p.drawPath(path);
    }
}

void DrawMenuImages() {
    Draw("exit", 16, 16, [](QPainter& p) {
        p.setPen(RoundPen(kRed, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.2, 2.6, 11.6, 11.6), 125 * 16, 290 * 16);
        p.drawLine(QPointF(8, 1.4), QPointF(8, 7.6));
    });
    Draw("fscreen", 16, 16, [](QPainter& p) {
        Monitor(p, kInk, QColor(0xE8, 0xED, 0xF4));
        Brackets(p, QRectF(3.6, 4.4, 8.8, 4.8), 2.2, RoundPen(kInk, 1.1));
    });
    Draw("fscreen2", 16, 16, [](QPainter& p) {
        Monitor(p, kBlueDark, kBlue);
        Brackets(p, QRectF(3.6, 4.4, 8.8, 4.8), 2.2, RoundPen(Qt::white, 1.1));
    });
    for (bool colour : {false, true}) {
        Draw(colour ? "select2" : "select", 16, 16, [colour](QPainter& p) {
            // A dashed selection with a crosshair at its corner.
            QPen dash(colour ? kBlue : kInk, 1.2);
            dash.setDashPattern({2.0, 1.6});
            p.setPen(dash);
            p.setBrush(colour ? QColor(0x2F, 0x7B, 0xEA, 50) : QColor(0x5F, 0x6B, 0x7E, 30));
            p.drawRect(QRectF(1.6, 1.6, 9.4, 8.4));
            p.setPen(RoundPen(colour ? kOrange : kInkDark, 1.4));
            p.drawLine(QPointF(11, 7.5), QPointF(11, 14.5));
            p.drawLine(QPointF(7.5, 11), QPointF(14.5, 11));
        });
    }
    Draw("setting", 16, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawPath(GearPath(QPointF(8, 8), 7.0, 5.1, 2.1, 8));
    });
    Draw("images", 16, 16, [](QPainter& p) {
        // Two stacked photos.
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(QColor(0xE8, 0xED, 0xF4));
        p.drawPath(Rounded(QRectF(4.5, 1.5, 10.5, 9), 1.5));
        p.setPen(QPen(kBlueDark, 1.0));
        p.setBrush(Qt::white);
        const QRectF photo(1, 5, 10.5, 9.5);
        p.drawPath(Rounded(photo, 1.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPainterPath hill;
        hill.moveTo(2, 13.5);
        hill.lineTo(5, 9.6);
        hill.lineTo(7.2, 12);
        hill.lineTo(8.4, 10.8);
        hill.lineTo(10.5, 13.5);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(kOrange);
        p.drawEllipse(QRectF(7.6, 6.6, 2.2, 2.2));
    });
    Draw("information", 16, 16, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, 0, 0, 16);
        g.setColorAt(0, kBlueLight);
        g.setColorAt(1, kBlueDark);
        p.setBrush(g);
        p.drawEllipse(QRectF(0.8, 0.8, 14.4, 14.4));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(7, 3.2, 2, 2));
        p.drawPath(Rounded(QRectF(7.05, 6.4, 1.9, 6.4), 0.8));
    });
}

// -------------------------------------------------------------- overlay cursor

// A crisp crosshair (no antialiasing): black arms of 5 pixels around a 3 x 3
// gap at the hotspot (15, 15), outlined in white so it shows on any picture.
void DrawCursor() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const int hx = 15, hy = 15;
    auto black = [&](int x, int y) {
        return (y == hy && ((x >= hx - 6 && x <= hx - 2) || (x >= hx + 2 && x <= hx + 6))) ||
               (x == hx && ((y >= hy - 6 && y <= hy - 2) || (y >= hy + 2 && y <= hy + 6)));
    };
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (black(x, y)) {
                img.setPixel(x, y, qRgba(0, 0, 0, 255));
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = black(x + dx, y + dy);
            if (near) img.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    Save(img, "cursor");
}

// ------------------------------------------------------------------- mock-ups

// The three windows as the program lays them out, for judging the skin.
void DrawMockups(const QString& dir) {
    auto load = [](const char* name) { return QImage(OutDir + "/" + name + ".png"); };
    auto text = [](QPainter& p, QRectF box, const QString& s, QColor c, bool bold, int flags) {
        QFont f("DejaVu Sans");
        f.setPixelSize(11);
        f.setBold(bold);
        p.setFont(f);
        p.setPen(c);
        p.drawText(box, flags, s);
    };
    const int centre = Qt::AlignCenter;
    const int near = Qt::AlignLeft | Qt::AlignTop;
    auto common = [&](QPainter& p, bool back, const QString& b1, const QString& b2, bool down) {
        p.drawImage(0, 0, load("wnd_norm"));
        p.drawImage(24, 87, load(down ? "btn_down" : "btn_norm"));
        p.drawImage(164, 87, load("btn_norm"));
        text(p, QRectF(24, 87, 112, 32), b1, Qt::white, true, centre);
        text(p, QRectF(164, 87, 112, 32), b2, Qt::white, true, centre);
        if (back) p.drawImage(228, 5, load("bck_norm"));
        p.drawImage(255, 5, load("set_norm"));
        p.drawImage(275, 5, load("cl_norm"));
    };
    auto page = [&](const QString& name, const std::function<void(QPainter&)>& paint) {
        QImage img(340, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(0x6B, 0x7F, 0x99));
        QImage win = Canvas(300, 120);
        {
            QPainter p(&win);
            p.setRenderHint(QPainter::Antialiasing);
            paint(p);
        }
        QPainter p(&img);
        p.drawImage(20, 20, win);
        p.end();
        Save(img, name, dir);
    };
    page("mock_main", [&](QPainter& p) {
        common(p, false, "Загрузить\nфайлы", "Сделать\nскриншот", false);
        p.drawImage(25, 15, load("logo"));
        text(p, QRectF(120, 20, 150, 60),
             "Для загрузки изображений перетащите сюда файлы картинок с компьютера или картинки из браузера",
             Qt::black, false, centre | Qt::TextWordWrap);
    });
    page("mock_onepic", [&](QPainter& p) {
        common(p, true, "Сохранить", "Загрузить на\nфотохостинг", true);
        p.setPen(QColor(200, 200, 200));
        p.setBrush(QColor(0x9A, 0xB8, 0xD8));
        p.drawRect(QRectF(26, 15, 64, 64));
        text(p, QRectF(95, 12, 100, 14), "Размер:", Qt::black, false, near);
        text(p, QRectF(140, 12, 100, 14), "1920x1080", Qt::black, true, near);
        text(p, QRectF(95, 27, 100, 14), "Формат:", Qt::black, false, near);
        text(p, QRectF(145, 27, 100, 14), "png", QColor(200, 200, 200), true, near);
        text(p, QRectF(170, 27, 100, 14), "jpg", QColor(25, 200, 0), true, near);
        text(p, QRectF(95, 42, 100, 14), "Вид:", Qt::black, false, near);
        text(p, QRectF(125, 42, 100, 14), "Ссылка", QColor(25, 200, 0), true, near);
        text(p, QRectF(175, 42, 100, 14), "Картинка", QColor(200, 200, 200), true, near);
        text(p, QRectF(235, 42, 100, 14), "Превью", QColor(200, 200, 200), true, near);
        text(p, QRectF(95, 65, 100, 14), "Ссылка:", Qt::black, false, near);
        text(p, QRectF(145, 65, 100, 14), "открыть", kGreen, false, near);
        text(p, QRectF(205, 65, 100, 14), "копировать", kGreen, false, near);
        const char* marks[] = {"s_b_norm", "s_t_norm", "s_o_norm", "s_f_norm"};
        for (int i = 0; i < 4; ++i) p.drawImage(9, 14 + 18 * i, load(marks[i]));
    });
    page("mock_list", [&](QPainter& p) {
        common(p, true, "Загрузить\nфайлы", "Загрузить на\nфотохостинг", false);
        text(p, QRectF(10, 7, 40, 14), "Все:", Qt::black, false, near);
        p.drawImage(35, 7, load("erase_n"));
        p.drawImage(60, 7, load("brw_norm"));
        p.drawImage(80, 7, load("clp_norm"));
        text(p, QRectF(112, 7, 40, 14), "Вид:", Qt::black, false, near);
        text(p, QRectF(140, 7, 80, 14), "Ссылка", QColor(25, 200, 0), true, near);
        p.setPen(QColor(200, 200, 200));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10, 22, 279, 62));
        for (int r = 0; r < 4; ++r) {
            p.drawImage(11, 24 + 12 * r, load("del_norm"));
            text(p, QRectF(22, 21 + 12 * r, 200, 14), QString("%1. picture.png").arg(r + 1), Qt::black, false, near);
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Fonts and painting only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2 || (QString(argv[1]) == "--icons" && argc != 3)) {
        std::fprintf(stderr, "usage: %s <png folder> [mock-up folder]\n       %s --icons <folder>\n", argv[0], argv[0]);
        return 2;
    }
    if (QString(argv[1]) == "--icons") {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        DrawAppIcons(dir);
        return Failures == 0 ? 0 : 1;
    }
    OutDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(OutDir);
    // The pictures of the popup windows, at each density they are drawn for.
    for (const auto& [density, suffix] : {std::pair<qreal, const char*>{1, ""}, {1.5, "@150"}, {2, "@200"}}) {
        Density = density;
        DensitySuffix = suffix;
        DrawWindow();
        DrawBigButton("btn_norm", false);
        DrawBigButton("btn_down", true);
        DrawChrome();
        DrawLogo();
        DrawShare();
        DrawListCommands();
    }
    Density = 1;
    DensitySuffix.clear();
    DrawTrayIcon();
    DrawMenuImages();
    DrawCursor();
    if (argc > 2) {
        const QString mock = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(mock);
        DrawMockups(mock);
    }
    return Failures == 0 ? 0 : 1;
}
