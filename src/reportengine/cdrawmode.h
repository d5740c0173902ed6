#pragma once

class CDataFile;

// How a page and its items are drawn: on the canvas (placeholders, grid,
// boundaries), as a thumbnail or card preview, or with real data for
// printing. Handed to every page and item drawing.
struct CDrawMode
{
    // Thumbnails and card previews: data items keep the page's text scale
    // and cut their text to what fits; labels drawn as text.
    bool preview = false;
    // Data items drawn as plain wrapped text (the block preview on the canvas).
    bool plainText = false;
    // Real data: record images from the image store, blocks filled with their
    // record, data items as formatted text. Clear on the canvas.
    bool data = false;
    // Outline every holder without a frame of its own while data is clear.
    bool boundaries = false;
    // Page units between grid lines; lines only when both are above 1.
    double gridX = 0.0;
    double gridY = 0.0;
    // With data: record images come from the picture as large as they are
    // drawn on the device (the thumbnail for a small card) instead of the
    // whole picture. For the screen; printing keeps the whole pictures.
    bool screenPictures = false;
    // The database whose image store record images come from; not owned.
    CDataFile *dataFile = nullptr;
};
