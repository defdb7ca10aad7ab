#pragma once
// The default store's artwork, drawn by dvdmenu_artgen into the artwork
// folder and added to the store by dvdmenu_storegen.
namespace menu_art {

struct StoreItem {
  unsigned kind;  // MenuResourceKind
  const char* file;
  int areaX, areaY, areaWidth, areaHeight;  // title frames: the window
};

constexpr StoreItem kStoreItems[] = {
    {0, "wide_dusk.jpg", 0, 0, 0, 0},
    {0, "wide_meadow.jpg", 0, 0, 0, 0},
    {0, "wide_slate.jpg", 0, 0, 0, 0},
    {1, "normal_dusk.jpg", 0, 0, 0, 0},
    {1, "normal_meadow.jpg", 0, 0, 0, 0},
    {1, "normal_slate.jpg", 0, 0, 0, 0},
    {2, "frame_film.png", 22, 28, 216, 148},
    {2, "frame_print.png", 14, 14, 212, 160},
    {5, "play_round.png", 0, 0, 0, 0},
    {6, "previous_round.png", 0, 0, 0, 0},
    {7, "next_round.png", 0, 0, 0, 0},
};

}  // namespace menu_art
