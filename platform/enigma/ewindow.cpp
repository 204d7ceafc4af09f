// Window frame and title.
#include "platform/enigma/ewindow.h"

#include "platform/enigma/skin.h"

eWindow::eWindow(int takeFocus) : eWidget(nullptr, takeFocus)
{
    // The client area starts below the top border and the title bar; the other three sides lose
    // only the border.
    setClientInset(kSkinBorder, kSkinBorder + kSkinTitleHeight, kSkinBorder, kSkinBorder);
}

eWindow::~eWindow() {}

void eWindow::redrawWidget(gPainter* painter, const eRect& area)
{
    painter->setForegroundColor(kSkinTitleBackground);
    // The title band covers the full width, from the top edge down through the title row.
    painter->fill(eRect(0, 0, area.width(), kSkinBorder + kSkinTitleHeight));
    painter->setForegroundColor(kSkinFrame);
    painter->frame(area, kSkinBorder);
    painter->setForegroundColor(getForegroundColor());
    // The title text sits in the title row, 10 pixels in from each side inside the frame.
    painter->renderText(eRect(kSkinBorder + 10, kSkinBorder, area.width() - 2 * kSkinBorder - 20, kSkinTitleHeight),
                        getText(), gPainter::alignLeft);
}
