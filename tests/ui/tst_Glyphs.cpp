#include "DesignerGlyphs.h"
#include "GlyphPainter.h"
#include "QuilletGlyphs.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The images the glyphs must keep, pixel for pixel: every glyph as first drawn, saved as PNG.
const QString ExpectedFolder = QStringLiteral(STRATIVO_GLYPH_DATA);

struct GlyphCase
{
    std::string name;
    std::function<QPixmap()> draw;
};

std::ostream &operator<<(std::ostream &out, const GlyphCase &c)
{
    return out << c.name;
}

// What a tool bar button shows of an icon: its 16 x 16 pixmap.
QPixmap shown(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16));
}

std::vector<GlyphCase> allGlyphs()
{
    std::vector<GlyphCase> cases;
    const char *const designerNames[]
        = {"accept", "cancel", "clear", "read", "write", "refresh", "material", "manage", "units"};
    for (int g = dgAccept; g <= dgUnits; ++g) {
        cases.push_back({std::string("designer_") + designerNames[g],
                         [g] { return shown(DesignerGlyph(TDesignerGlyph(g))); }});
    }
    cases.push_back({"designer_add", [] { return shown(AddGlyph()); }});
    cases.push_back({"designer_choose", [] { return shown(ChooseGlyph()); }});
    const std::pair<const char *, TQuilletGlyph> quillet[] = {
        {"new", TQuilletGlyph::New}, {"open", TQuilletGlyph::Open}, {"save", TQuilletGlyph::Save},
        {"cut", TQuilletGlyph::Cut}, {"copy", TQuilletGlyph::Copy}, {"paste", TQuilletGlyph::Paste},
    };
    for (const auto &[name, glyph] : quillet)
        cases.push_back(
            {std::string("quillet_") + name, [g = glyph] { return shown(QuilletGlyph(g)); }});
    for (int n = 0; n <= 9; ++n)
        cases.push_back({"bookmark_" + std::to_string(n), [n] { return BookmarkGlyph(n); }});
    return cases;
}

QString hex(QRgb argb)
{
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0'));
}

int inkedPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

class GlyphImage : public ::testing::TestWithParam<GlyphCase>
{
};

// Every stroke of every glyph stays where it was: the drawn image equals the saved one in every
// pixel. STRATIVO_GLYPHS_OUT names a folder to save the drawn images in, to look at a difference.
TEST_P(GlyphImage, DrawsTheSamePixelsAsBefore)
{
    const GlyphCase &glyph = GetParam();
    const QImage drawn = glyph.draw().toImage().convertToFormat(QImage::Format_ARGB32);
    if (const char *out = std::getenv("STRATIVO_GLYPHS_OUT")) {
        QDir().mkpath(QString::fromLocal8Bit(out));
        drawn.save(QDir(QString::fromLocal8Bit(out))
                       .filePath(QString::fromStdString(glyph.name) + QStringLiteral(".png")));
    }
    const QString file = QDir(ExpectedFolder)
                             .filePath(QString::fromStdString(glyph.name) + QStringLiteral(".png"));
    const QImage expected = QImage(file).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << file.toStdString() << " cannot be read";
    // The saved image shows something: a blank one would pass a blank glyph.
    ASSERT_GT(inkedPixels(expected), 12) << file.toStdString();
    ASSERT_EQ(drawn.size(), expected.size());
    int differing = 0;
    QString first;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (drawn.pixel(x, y) == expected.pixel(x, y))
                continue;
            if (differing++ == 0) {
                first = QStringLiteral("(%1, %2): %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(hex(drawn.pixel(x, y)), hex(expected.pixel(x, y)));
            }
        }
    }
    EXPECT_EQ(differing, 0) << "pixels differ, the first at " << first.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AllGlyphs, GlyphImage, ::testing::ValuesIn(allGlyphs()),
                         [](const ::testing::TestParamInfo<GlyphCase> &info) {
                             return info.param.name;
                         });

// The painter's set-up: the ground stays transparent where nothing is drawn, and only smooth
// edges are antialiased (a slanted line leaves pixels neither clear nor solid).
TEST(GlyphPainter, GroundIsTransparentAndOnlySmoothEdgesAreBlended)
{
    const auto slantedLine = [](QPainter &p) {
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(1, 2), QPointF(14, 9));
    };
    for (const auto edges : {GlyphPainter::Edges::Sharp, GlyphPainter::Edges::Smooth}) {
        const QImage image = GlyphPainter::drawPixmap(slantedLine, edges, QSize(16, 12))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 12));
        int blended = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                blended += qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255;
        EXPECT_EQ(blended > 0, edges == GlyphPainter::Edges::Smooth);
        EXPECT_EQ(qAlpha(image.pixel(15, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(0, 11)), 0);
        EXPECT_GT(inkedPixels(image), 10);
    }
    EXPECT_EQ(GlyphPainter::drawIcon(slantedLine, GlyphPainter::Edges::Sharp).availableSizes(),
              QList<QSize>{QSize(16, 16)});
}

} // namespace
