#pragma once

class QWidget;

// Fills Parent with one of every control wrapper, laid out in a column, each with a
// caption or a value that shows it is drawn. For window checks and screenshots.
void BuildWrapperGallery(QWidget *parent);
