/*
 * Returns a caption callback that renders one line unantialiased into a greyscale QImage sized to
 * the device's resolution, thresholds it into a top-down 1-bit bitmap and copies that, unscaled
 * and centred, into the band with StretchDIBits. The text function is called for each picture;
 * empty text, an empty band, an unknown resolution or a non-positive size draw nothing.
 */
#include "print/qt/caption_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/dib_info.h"

namespace ie {

TCaptionDraw CaptionDrawer(std::function<std::string(std::int32_t picture)> text, double points) {
  return [text = std::move(text), points](TCanvas& canvas, std::int32_t picture, const TDeviceRect& band,
                                          const TDeviceRect&) {
    const QString line = QString::fromStdString(text(picture));
    const int dpiX = canvas.GetDeviceCaps(LOGPIXELSX), dpiY = canvas.GetDeviceCaps(LOGPIXELSY);
    if (line.isEmpty() || band.Width <= 0 || band.Height <= 0 || dpiX <= 0 || dpiY <= 0 || !(points > 0)) return;
    // The font's pixels are the device's rows; a device whose pixels are
    // not square gets the text narrowed or widened to match.
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setStyleStrategy(QFont::NoAntialias);
    // Points to device rows: 10 points at 600 dpi gives lround(10 * 600 / 72) = 83 pixels, and
    // never fewer than 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * dpiY / 72.0))));
    // The horizontal stretch applied through the painter's scale; eliding against band.Width /
    // across makes the scaled text fit the band.
    const double across = static_cast<double>(dpiX) / dpiY;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(line, Qt::ElideMiddle, band.Width / across);
    // Clipped to the band so the bitmap never overhangs it.
    const int w = std::min<int>(band.Width, static_cast<int>(std::ceil(metrics.horizontalAdvance(shown) * across)));
    const int h = std::min<int>(band.Height, static_cast<int>(std::ceil(metrics.height())));
    if (w <= 0 || h <= 0) return;
    QImage ink(w, h, QImage::Format_Grayscale8);
    ink.fill(Qt::white);
    {
      QPainter p(&ink);
      p.setRenderHint(QPainter::TextAntialiasing, false);
      p.setFont(font);
      p.setPen(Qt::black);
      p.scale(across, 1);
      p.drawText(QPointF(0, metrics.ascent()), shown);
    }
    // A top-down 1-bit picture: 0 paper, 1 ink.
    const std::int32_t rowBytes = *DibRowBytes(w, 1);
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* grey = ink.constScanLine(y);
      std::uint8_t* row = bits.data() + static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(y);
      // Grey below 128 counts as ink; bit 7 of each byte is the leftmost pixel, so x = 10 sets
      // 0x20 in byte 1.
      for (int x = 0; x < w; ++x)
        if (grey[x] < 128) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    TBitmapInfoHeader header;
    header.biWidth = w;
    // A negative height marks the rows as top-down, the order they were filled in.
    header.biHeight = -h;
    header.biBitCount = 1;
    const TRGBQuad colors[2] = {TRGBQuad{255, 255, 255, 0}, TRGBQuad{0, 0, 0, 0}};
    canvas.StretchDIBits(band.X + (band.Width - w) / 2, band.Y + (band.Height - h) / 2, w, h, 0, 0, w, h, bits,
                         header, colors, DIB_RGB_COLORS, SRCCOPY);
  };
}

}  // namespace ie
