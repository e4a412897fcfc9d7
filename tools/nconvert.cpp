// nconvert: turns the window snapshot bitmap into a PNG beside it, with a palette of at most the
// requested number of colours and one colour made transparent, and removes the bitmap after the
// PNG is safely in place. Accepts the options the window passes:
//   nconvert -out png -transpcolor R G B -colors 256 -quiet -D FILE
// Exit codes: 0 done, 1 bad arguments, 2 input unreadable, 3 PNG not written, 4 PNG written but
// the source could not be deleted.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

enum ExitCode : int {
    kDone = 0,
    kBadArguments = 1,
    kInputUnreadable = 2,
    kOutputNotWritten = 3,
    kSourceNotDeleted = 4,
};

// Also the upper bound that ParseArguments accepts for -colors, so every palette index fits in one
// byte (0 to 255).
constexpr int kMaxPaletteColours = 256;

// Filled by ParseArguments. A repeated option overwrites the earlier value, so the last
// -transpcolor or -colors wins.
struct Options {
    std::optional<QRgb> transparent;
    std::optional<int> colours;  // none: keep the true colours
    bool quiet = false;
    bool delete_source = false;
    QString input;
};

void PrintError(std::string_view message) {
    std::fprintf(stderr, "nconvert: %.*s\n", static_cast<int>(message.size()), message.data());
}

void PrintUsage() {
    std::fputs(
        "usage: nconvert [-out png] [-transpcolor R G B] [-colors N] [-quiet] [-D] FILE\n"
        "  -out png             write a PNG beside FILE with the same base name\n"
        "  -transpcolor R G B   make this colour (0-255 each) transparent\n"
        "  -colors N            reduce to at most N colours (2-256)\n"
        "  -quiet               print nothing but errors\n"
        "  -D                   delete FILE once the PNG is written\n",
        stderr);
}

// Accepts only unsigned decimal digits, at most four, so the value stays below 10000 and cannot
// overflow before the range check. A sign or space rejects the text, while leading zeros pass:
// "0255" with range 0 to 255 gives 255.
std::optional<int> ParseInt(std::string_view text, int low, int high) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Returns the options, or an error text.
std::variant<Options, std::string> ParseArguments(std::span<char*> args) {
    Options options;
    bool have_input = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // `left` counts the arguments after the current one, and each option checks it before
        // consuming values with `++i`, so `i` never passes the end of `args`. For example, a lone
        // "-colors" has size 1, i 0 and left 0, so it returns an error.
        const std::size_t left = args.size() - i - 1;
        if (arg == "-out") {
            if (left < 1) return std::string("-out needs a format");
            const std::string_view format = args[++i];
            // Only PNG is accepted, and -out is optional because main always writes PNG whatever
            // is given here.
            if (format != "png" && format != "PNG") {
                return "unsupported output format: " + std::string(format);
            }
        } else if (arg == "-transpcolor") {
            if (left < 3) return std::string("-transpcolor needs three values R G B");
            std::array<int, 3> rgb{};
            for (int& channel : rgb) {
                // Each of the three passes advances `i`, so R, G and B are read from the three
                // arguments after -transpcolor.
                const auto value = ParseInt(args[++i], 0, 255);
                if (!value) return std::string("-transpcolor values must be 0 to 255");
                channel = *value;
            }
            // qRgb sets alpha to 0xff, which matches the alpha-forced pixel values compared in
            // ReduceColours and MakeTransparent.
            options.transparent = qRgb(rgb[0], rgb[1], rgb[2]);
        } else if (arg == "-colors") {
            if (left < 1) return std::string("-colors needs a number");
            const auto value = ParseInt(args[++i], 2, kMaxPaletteColours);
            if (!value) return std::string("-colors must be 2 to 256");
            options.colours = *value;
        } else if (arg == "-quiet") {
            options.quiet = true;
        } else if (arg == "-D") {
            options.delete_source = true;
        } else if (arg.starts_with('-')) {
            return "unknown option: " + std::string(arg);
        } else {
            if (have_input) return std::string("only one input file is accepted");
            // decodeName turns the local 8-bit argument into a QString path.
            options.input = QFile::decodeName(args[i]);
            have_input = true;
        }
    }
    if (!have_input) return std::string("no input file given");
    return options;
}

// Median cut over the colour histogram. Colours keep their box, so every pixel maps to the
// palette entry of the box its colour ended in.
struct ColourCount {
    QRgb colour;
    // Number of pixels with this colour. It is at least 1 for every histogram entry, which Mean
    // relies on to avoid dividing by zero.
    std::int64_t count;
};

int Channel(QRgb colour, int channel) {
    switch (channel) {
        case 0:
            return qRed(colour);
        case 1:
            return qGreen(colour);
        default:
            return qBlue(colour);
    }
}

// A view of a slice of the shared histogram. Boxes from one MedianCut call cover disjoint slices,
// so sorting one box reorders only its own colours.
struct ColourBox {
    std::span<ColourCount> colours;
    int widest_channel = 0;
    int range = 0;

    // Picks the channel with the largest max minus min. Starting `range` at -1 lets channel 0 win
    // when all channels have range 0.
    void Measure() {
        range = -1;
        for (int channel = 0; channel < 3; ++channel) {
            int low = 255;
            int high = 0;
            for (const ColourCount& c : colours) {
                low = std::min(low, Channel(c.colour, channel));
                high = std::max(high, Channel(c.colour, channel));
            }
            if (high - low > range) {
                range = high - low;
                widest_channel = channel;
            }
        }
    }

    // Count-weighted mean per channel, rounded by adding total/2 before dividing. Example: red 10
    // ×1 and red 20 ×3 gives (70+2)/4 = 18.
    QRgb Mean() const {
        std::array<std::int64_t, 3> sums{};
        std::int64_t total = 0;
        for (const ColourCount& c : colours) {
            for (int channel = 0; channel < 3; ++channel) {
                sums[channel] += Channel(c.colour, channel) * c.count;
            }
            total += c.count;
        }
        const auto mean = [&](int channel) {
            return static_cast<int>((sums[channel] + total / 2) / total);
        };
        return qRgb(mean(0), mean(1), mean(2));
    }
};

// Reorders `histogram` in place, and the returned boxes point into it, so it must outlive them.
// Repeatedly splits the box with the widest channel range until `box_limit` boxes exist or no box
// can be split.
std::vector<ColourBox> MedianCut(std::vector<ColourCount>& histogram, int box_limit) {
    std::vector<ColourBox> boxes;
    boxes.push_back(ColourBox{std::span(histogram)});
    boxes.back().Measure();
    while (static_cast<int>(boxes.size()) < box_limit) {
        // On ties, max_element keeps the earliest box.
        auto widest = std::max_element(
            boxes.begin(), boxes.end(),
            [](const ColourBox& a, const ColourBox& b) { return a.range < b.range; });
        // Histogram colours are distinct, so a range of 0 on the widest channel means the box
        // holds exactly one colour. A box picked past this check therefore has at least two.
        if (widest->range <= 0) break;  // every box holds a single colour
        ColourBox& box = *widest;
        const int channel = box.widest_channel;
        // Sorted only by the channel being split; order within equal values is unspecified.
        std::sort(box.colours.begin(), box.colours.end(),
                  [channel](const ColourCount& a, const ColourCount& b) {
                      return Channel(a.colour, channel) < Channel(b.colour, channel);
                  });
        std::int64_t total = 0;
        for (const ColourCount& c : box.colours) total += c.count;
        // Split at the weighted median, leaving at least one colour on each side.
        std::size_t split = 1;
        // Example with counts 5,1,1,1 (total 8): 10 < 8 fails at once, so split=1 gives [5] |
        // [1,1,1]. With counts 1,1,1,5 the loop stops at split=3, giving [1,1,1] | [5].
        std::int64_t running = box.colours[0].count;
        while (split < box.colours.size() - 1 && running * 2 < total) {
            running += box.colours[split].count;
            ++split;
        }
        // The upper half is taken from the full slice before `box` is shrunk to its lower half.
        ColourBox upper{box.colours.subspan(split)};
        box.colours = box.colours.first(split);
        box.Measure();
        upper.Measure();
        // push_back comes last because it may reallocate and invalidate `box` and `widest`.
        boxes.push_back(upper);
    }
    return boxes;
}

// An 8-bit palette image of at most `colours` entries; the transparent colour, where it occurs,
// keeps an exact entry of its own with alpha 0.
QImage ReduceColours(const QImage& source, int colours, std::optional<QRgb> transparent) {
    // Transparent pixels are left out of the histogram, so they neither use an opaque palette
    // entry nor pull any box mean towards them.
    QHash<QRgb, std::int64_t> counts;
    bool transparent_seen = false;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            // Forcing alpha to 0xff makes comparisons independent of the alpha byte stored in the
            // RGB32 pixels.
            const QRgb colour = line[x] | 0xff000000u;
            if (transparent && colour == *transparent) {
                transparent_seen = true;
            } else {
                ++counts[colour];
            }
        }
    }
    std::vector<ColourCount> histogram;
    histogram.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        histogram.push_back({it.key(), it.value()});
    }
    // A fixed order keeps the output the same from run to run.
    std::sort(histogram.begin(), histogram.end(),
              [](const ColourCount& a, const ColourCount& b) { return a.colour < b.colour; });

    QList<QRgb> table;
    QHash<QRgb, std::uint8_t> index_of;
    // Reserves one entry for the transparent colour only when it occurs. For example, 256 with
    // transparency gives 255 opaque boxes (indices 0 to 254) and transparent index 255. Since
    // `colours` is at least 2, the limit is at least 1.
    const int opaque_limit = colours - (transparent_seen ? 1 : 0);
    if (!histogram.empty()) {
        for (const ColourBox& box : MedianCut(histogram, opaque_limit)) {
            // The index is the table size before this box's mean is appended.
            const auto index = static_cast<std::uint8_t>(table.size());
            table.push_back(box.Mean());
            for (const ColourCount& c : box.colours) index_of.insert(c.colour, index);
        }
    }
    std::uint8_t transparent_index = 0;
    if (transparent_seen) {
        transparent_index = static_cast<std::uint8_t>(table.size());
        // The transparent entry keeps its RGB but has alpha 0.
        table.push_back(*transparent & 0x00ffffffu);
    }

    QImage result(source.size(), QImage::Format_Indexed8);
    result.setColorTable(table);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        std::uint8_t* out = result.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QRgb colour = in[x] | 0xff000000u;
            // Every opaque colour was entered into `index_of` through the box it ended in, so the
            // lookup finds its entry.
            out[x] = (transparent_seen && colour == *transparent) ? transparent_index
                                                                  : index_of.value(colour);
        }
    }
    return result;
}

// Used when no -colors is given: keeps the true colours, and any pixel equal to `transparent`
// becomes 0, fully transparent with its RGB cleared.
QImage MakeTransparent(const QImage& source, QRgb transparent) {
    QImage result = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] | 0xff000000u) == transparent) line[x] = 0;
        }
    }
    return result;
}

QString PngPathBeside(const QString& input) {
    const QFileInfo info(input);
    // completeBaseName drops only the last suffix, so "dir/shot.v2.bmp" becomes "dir/shot.v2.png".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".png"));
}

// Written under a temporary name and renamed, so a failed write never leaves a partial PNG.
bool WritePng(const QImage& image, const QString& path, QString& error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (!image.save(&file, "PNG")) {
        error = QStringLiteral("PNG encoding failed");
        // Cancelling makes the later discard of the temporary file certain, and the target path is
        // left untouched.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// Converts to the local 8-bit encoding so paths print as the system spells them.
std::string Local(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // Skips argv[0], the program name.
    auto parsed = ParseArguments(std::span(argv + 1, argv + argc));
    if (auto* error = std::get_if<std::string>(&parsed)) {
        PrintError(*error);
        PrintUsage();
        return kBadArguments;
    }
    const Options& options = std::get<Options>(parsed);

    QImage source;
    if (!source.load(options.input)) {
        PrintError("cannot read image " + Local(options.input));
        return kInputUnreadable;
    }
    // RGB32 lets ReduceColours and MakeTransparent read each scanline as 32-bit QRgb values. Any
    // input alpha is dropped here.
    source = source.convertToFormat(QImage::Format_RGB32);

    // With neither -colors nor -transpcolor, the converted image is written as it is.
    QImage result = source;
    // -colors takes precedence, and ReduceColours handles the transparent colour itself.
    if (options.colours) {
        result = ReduceColours(source, *options.colours, options.transparent);
    } else if (options.transparent) {
        result = MakeTransparent(source, *options.transparent);
    }
    // The reduced or converted image does not necessarily carry the source resolution, so it is
    // copied across.
    result.setDotsPerMeterX(source.dotsPerMeterX());
    result.setDotsPerMeterY(source.dotsPerMeterY());

    const QString output = PngPathBeside(options.input);
    QString error;
    if (!WritePng(result, output, error)) {
        PrintError("cannot write " + Local(output) + ": " + error.toStdString());
        return kOutputNotWritten;
    }
    // Deletion is attempted only after commit succeeded, so the bitmap is never removed without
    // the PNG already in place.
    if (options.delete_source && !QFile::remove(options.input)) {
        PrintError("wrote " + Local(output) + " but cannot delete " + Local(options.input));
        return kSourceNotDeleted;
    }
    // -quiet suppresses only this success line; errors still go to stderr.
    if (!options.quiet) {
        std::printf("%s -> %s\n", Local(options.input).c_str(), Local(output).c_str());
    }
    return kDone;
}
