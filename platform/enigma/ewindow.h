// A top-level window: a frame with the title above a client area.
#pragma once
#include "platform/enigma/ewidget.h"

class eWindow : public eWidget {
public:
    explicit eWindow(int takeFocus = 0);
    ~eWindow() override;

protected:
    void redrawWidget(gPainter* painter, const eRect& area) override;
};
