#include "bench/support/desktop_picture.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace bench {
namespace {

const char* const kWords[] = {
    "the", "screen", "window", "buffer", "return", "const", "int", "picture", "memory", "while", "for", "if",
    "else", "size", "width", "height", "pixel", "grab", "server", "client", "event", "loop", "timer", "upload",
    "file", "rename", "path", "string", "vector", "auto", "struct", "class", "public", "private", "namespace",
    "std", "uint32_t", "nullptr", "true", "false", "render", "frame", "paint", "draw", "text", "font", "line",
    "a", "of", "to", "and", "in", "is", "that", "with", "as", "on", "by", "this", "from", "be", "are"};

std::string Words(std::mt19937& rng, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i) s += ' ';
        s += kWords[rng() % (sizeof kWords / sizeof *kWords)];
        if (rng() % 11 == 0) s += (rng() % 2) ? ";" : ",";
    }
    return s;
}

// A window frame with a title bar; returns the client area.
QRect Frame(QPainter& p, QRect r, const QString& title, QColor client) {
    p.fillRect(r.adjusted(4, 4, 4, 4), QColor(0, 0, 0, 60));  // shadow
    QLinearGradient bar(r.topLeft(), r.topLeft() + QPoint(0, 28));
    bar.setColorAt(0, QColor(74, 96, 130));
    bar.setColorAt(1, QColor(52, 70, 100));
    p.fillRect(QRect(r.left(), r.top(), r.width(), 28), bar);
    p.setPen(Qt::white);
    p.setFont(QFont("DejaVu Sans", 10, QFont::Bold));
    p.drawText(QRect(r.left() + 10, r.top(), r.width() - 100, 28), Qt::AlignVCenter, title);
    for (int i = 0; i < 3; ++i)
        p.fillRect(QRect(r.right() - 26 - i * 24, r.top() + 6, 16, 16), QColor(200 - i * 30, 90 + i * 40, 80));
    const QRect client_area(r.left(), r.top() + 28, r.width(), r.height() - 28);
    p.fillRect(client_area, client);
    return client_area;
}

void Editor(QPainter& p, QRect r, std::mt19937& rng) {
    const QRect c = Frame(p, r, "capture_bench.cpp - Editor", QColor(253, 253, 250));
    p.fillRect(QRect(c.left(), c.top(), 44, c.height()), QColor(238, 238, 232));
    p.setFont(QFont("DejaVu Sans Mono", 10));
    const QColor colours[] = {QColor(30, 30, 30), QColor(0, 0, 160), QColor(150, 40, 40), QColor(20, 120, 40),
                              QColor(120, 60, 150)};
    int n = 1;
    for (int y = c.top() + 16; y < c.bottom() - 4; y += 17, ++n) {
        p.setPen(QColor(140, 140, 140));
        p.drawText(c.left() + 6, y, QString::number(n));
        const int indent = static_cast<int>(rng() % 4) * 32;
        if (rng() % 7 == 0) continue;  // empty line
        p.setPen(colours[rng() % 5]);
        p.drawText(c.left() + 56 + indent, y, QString::fromStdString(Words(rng, 2 + static_cast<int>(rng() % 9))));
    }
}

void Terminal(QPainter& p, QRect r, std::mt19937& rng) {
    const QRect c = Frame(p, r, "user@host: ~/src", QColor(24, 24, 28));
    p.setFont(QFont("DejaVu Sans Mono", 10));
    for (int y = c.top() + 15; y < c.bottom() - 4; y += 16) {
        p.setPen(QColor(110, 200, 110));
        p.drawText(c.left() + 6, y, "$");
        p.setPen(rng() % 4 ? QColor(220, 220, 220) : QColor(120, 170, 255));
        p.drawText(c.left() + 20, y, QString::fromStdString(Words(rng, 1 + static_cast<int>(rng() % 12))));
    }
}

void Page(QPainter& p, QRect r, std::mt19937& rng) {
    const QRect c = Frame(p, r, "A page - Browser", Qt::white);
    p.fillRect(QRect(c.left(), c.top(), c.width(), 40), QColor(240, 242, 245));
    p.fillRect(QRect(c.left() + 80, c.top() + 8, c.width() - 160, 24), Qt::white);
    p.setPen(QColor(60, 60, 60));
    p.setFont(QFont("DejaVu Sans", 9));
    p.drawText(c.left() + 90, c.top() + 25, "http://localhost/some/page.html");
    p.setFont(QFont("DejaVu Sans", 16, QFont::Bold));
    p.setPen(QColor(20, 20, 20));
    p.drawText(c.left() + 30, c.top() + 80, "Speed and memory as the user feels them");
    p.setFont(QFont("DejaVu Serif", 11));
    int y = c.top() + 110;
    while (y < c.bottom() - 10) {
        for (int line = 0; line < 5 && y < c.bottom() - 10; ++line, y += 20)
            p.drawText(c.left() + 30, y, QString::fromStdString(Words(rng, 14)));
        y += 14;
        if (rng() % 3 == 0 && y + 40 < c.bottom()) {
            p.fillRect(QRect(c.left() + 30, y, 120, 30), QColor(40, 110, 200));
            p.setPen(Qt::white);
            p.drawText(QRect(c.left() + 30, y, 120, 30), Qt::AlignCenter, "Button");
            p.setPen(QColor(20, 20, 20));
            y += 50;
        }
    }
}

// Value noise over a few octaves: smooth shapes with fine grain, as a photo has.
void Photo(QImage& img, QRect r, std::mt19937& rng) {
    const int gw = 17, gh = 13;
    std::vector<float> grid[4];
    for (auto& g : grid) {
        g.resize(static_cast<std::size_t>(gw) * gh);
        for (float& v : g) v = static_cast<float>(rng() % 1000) / 1000.0f;
    }
    auto sample = [&](const std::vector<float>& g, float fx, float fy) {
        fx = std::fmod(fx, static_cast<float>(gw - 1));
        fy = std::fmod(fy, static_cast<float>(gh - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const float tx = fx - x0, ty = fy - y0;
        const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        auto at = [&](int x, int y) { return g[static_cast<std::size_t>(y) * gw + x]; };
        const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
        const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
        return a + (b - a) * sy;
    };
    std::normal_distribution<float> grain(0.0f, 4.0f);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        const float v = static_cast<float>(y - r.top()) / r.height();
        for (int x = r.left(); x <= r.right(); ++x) {
            const float u = static_cast<float>(x - r.left()) / r.width();
            float n = 0, amp = 1, f = 3;
            for (auto& g : grid) {
                n += amp * sample(g, u * f, v * f);
                amp *= 0.5f;
                f *= 2.3f;
            }
            n /= 1.875f;
            const bool sky = v < 0.45f + 0.1f * (n - 0.5f);
            float R, G, B;
            if (sky) {
                R = 110 + 90 * v + 30 * n;
                G = 150 + 70 * v + 25 * n;
                B = 215 + 30 * n;
            } else {
                R = 60 + 90 * n;
                G = 90 + 80 * n;
                B = 40 + 40 * n;
            }
            auto c = [&](float f) { return static_cast<uint32_t>(std::clamp(f + grain(rng), 0.0f, 255.0f)); };
            line[x] = 0xFF000000u | c(R) << 16 | c(G) << 8 | c(B);
        }
    }
}

}  // namespace

std::vector<uint32_t> DesktopPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(42);
    {
        QPainter p(&img);
        QLinearGradient wall(0, 0, w, h);
        wall.setColorAt(0, QColor(32, 58, 96));
        wall.setColorAt(1, QColor(96, 40, 88));
        p.fillRect(img.rect(), wall);
        QRadialGradient glow(w * 0.7, h * 0.3, w * 0.5);
        glow.setColorAt(0, QColor(255, 255, 255, 50));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(img.rect(), glow);

        const int W = w, H = h - 36;
        Page(p, QRect(W * 45 / 100, H * 4 / 100, W * 50 / 100, H * 70 / 100), rng);
        Editor(p, QRect(W * 3 / 100, H * 6 / 100, W * 48 / 100, H * 62 / 100), rng);
        Terminal(p, QRect(W * 8 / 100, H * 60 / 100, W * 38 / 100, H * 36 / 100), rng);
        Terminal(p, QRect(W * 30 / 100, H * 72 / 100, W * 30 / 100, H * 25 / 100), rng);
        p.end();
    }
    const QRect photo(w * 64 / 100, (h - 36) * 62 / 100, w * 33 / 100, (h - 36) * 35 / 100);
    {
        QPainter p(&img);
        Frame(p, photo.adjusted(0, -28, 0, 0), "holiday.jpg - Viewer", Qt::black);
    }
    Photo(img, photo, rng);
    {
        QPainter p(&img);
        p.fillRect(QRect(0, h - 36, w, 36), QColor(30, 34, 40));
        for (int i = 0; i < 8; ++i) p.fillRect(QRect(8 + i * 40, h - 30, 24, 24), QColor::fromHsv(i * 45, 160, 220));
        p.setPen(Qt::white);
        p.setFont(QFont("DejaVu Sans", 10));
        p.drawText(QRect(w - 120, h - 36, 110, 36), Qt::AlignCenter, "12:34");
    }
    std::vector<uint32_t> out(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y) * w + x] = line[x] & 0xFFFFFF;
    }
    return out;
}

}  // namespace bench
