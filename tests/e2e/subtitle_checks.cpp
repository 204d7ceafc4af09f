// Geometry of a drawn subtitle line and the order of the lines drawn.
#include "tests/e2e/subtitle_checks.h"

#include <cstdlib>
#include <sstream>

std::string CheckLowestLine(const OsdPicture& picture, int baseline, int textColour, int boxColour)
{
    const PixelExtent box = picture.Extent(uint8_t(boxColour));
    const PixelExtent text = picture.Extent(uint8_t(textColour));
    std::ostringstream problem;
    // With either colour missing its extent holds only the initial values, so no further checks
    // are made.
    if (box.count == 0 || text.count == 0) {
        problem << "no box (" << box.count << " pixels) or no text (" << text.count << " pixels)";
        return problem.str();
    }
    // The box ends D - 1 rows below the baseline; the deepest letters of a 4:3 or a 16:9 line
    // reach at least one and at most FontSize / 3 rows below it.
    if (box.bottom <= baseline || box.bottom > baseline + 15)
        problem << "box ends on row " << box.bottom << ", not just below baseline " << baseline << "; ";
    if (text.bottom < baseline - 10 || text.bottom > baseline + 15)
        problem << "lowest text row " << text.bottom << " not on baseline " << baseline << "; ";
    // The box's last row alone is checked for centring: its left margin against the right margin
    // of the 720 columns, e.g. columns 100..619 give 100 and 100.
    const PixelExtent bottomRow = picture.Extent(uint8_t(boxColour), box.bottom, box.bottom);
    if (std::abs(bottomRow.left - (719 - bottomRow.right)) > 4)
        problem << "box columns " << bottomRow.left << ".." << bottomRow.right << " not centred; ";
    // Colour 0 is the background; any other colour besides text and box is reported.
    for (uint8_t colour : picture.Colours())
        if (colour != 0 && colour != textColour && colour != boxColour)
            problem << "stray colour " << int(colour) << "; ";
    return problem.str();
}

std::vector<std::string> SrtLines(const std::string& srtText)
{
    std::vector<std::string> lines;
    std::istringstream in(srtText);
    std::string line;
    int lineInBlock = 0;
    while (std::getline(in, line)) {
        // Strips the CR of files with CRLF line ends, so those blank lines count as block ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            lineInBlock = 0;
            continue;
        }
        if (lineInBlock++ >= 2)  // after the number and the times
            lines.push_back(line);
    }
    return lines;
}

bool HoldsLoopInOrder(const std::vector<std::string>& drawn, const std::vector<std::string>& expected)
{
    const size_t n = expected.size();
    // An empty expected list never matches.
    if (n == 0 || drawn.size() < n)
        return false;
    // Tries every start in `drawn` and every rotation of `expected`: expected A, B, C matches
    // drawn X, C, A, B at start 1 with rotation 2.
    for (size_t start = 0; start + n <= drawn.size(); start++) {
        for (size_t first = 0; first < n; first++) {
            size_t matched = 0;
            while (matched < n && drawn[start + matched] == expected[(first + matched) % n])
                matched++;
            if (matched == n)
                return true;
        }
    }
    return false;
}

int LowestBoxHeight(const OsdPicture& picture, int boxColour)
{
    const PixelExtent box = picture.Extent(uint8_t(boxColour));
    int height = 0;
    // Counts consecutive rows upward from the lowest box row; with no box, bottom is -1 and the
    // height is 0.
    for (int y = box.bottom; y >= 0 && picture.Extent(uint8_t(boxColour), y, y).count > 0; y--)
        height++;
    return height;
}
