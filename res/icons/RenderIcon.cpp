// SPDX-License-Identifier: GPL-3.0-or-later
// Build-time tool: renders the application icon's SVG to one 32-bit PNG per pixel size.
//   zelmora_render_icon SOURCE.svg OUTPUT_DIR SIZE...   writes OUTPUT_DIR/zelmora-SIZE.png
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

// Loads the SVG once and draws it afresh at each requested size, so small icons come from the
// vector shapes and not from a scaled bitmap. Sizes are checked and written one at a time: a bad
// one ends the run, but the files written before it stay. The exit status is 2 for wrong arguments
// and 1 for a file that cannot be read or written.
int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE.svg OUTPUT_DIR SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
        if (!isNumber || size <= 0) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels; without this fill they would show wherever the
        // drawing leaves the background uncovered.
        image.fill(Qt::transparent);
        {
            // The inner scope destroys the painter, which ends its work on the image before the
            // image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter);
        }
        const QString path = QStringLiteral("%1/zelmora-%2.png").arg(outputDir).arg(size);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(path));
            return 1;
        }
    }
    return 0;
}
