#pragma once

class QWidget;

// Places a window at the centre of the screen it is on.
void CenterOnScreen(QWidget& window);
