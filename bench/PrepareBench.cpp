// Preparation of a full page: bench_prepare --make PAGE.bmp draws a 2500 x 3500 grey music-like
// page (staves, note heads, specks, a dark scanner border) and writes it; bench_prepare PAGE.bmp
// loads it and prepares it as a page with thresholding, border removal and despeckling at level 3,
// printing the time of each step.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "engine/frame/LoadImage.h"
#include "engine/frame/Scan.h"
#include "toolbox/BmpWriter.h"

namespace {

constexpr int kLargeur = 2500;
constexpr int kHauteur = 3500;

uint8_t Gris(int niveau) {
  const auto v = static_cast<uint16_t>(niveau * 257);
  return Color2Index(DefaultPalette(), RGBColor{v, v, v});
}

int Dessine(const std::string& chemin) {
  OffscreenPtr page = CreeOffscreen(kLargeur, kHauteur, 8);
  if (page == nullptr) return 1;
  std::mt19937 hasard(7);
  const uint8_t papier[3] = {Gris(255), Gris(245), Gris(238)};
  for (int y = 0; y < kHauteur; ++y) {
    uint8_t* ligne = page->pixels + static_cast<ptrdiff_t>(y) * page->rowBytes;
    for (int x = 0; x < kLargeur; ++x) ligne[x] = papier[hasard() % 16 == 0 ? 1 + hasard() % 2 : 0];
  }
  auto Pose = [&](int x, int y, uint8_t c) {
    if (x >= 0 && y >= 0 && x < kLargeur && y < kHauteur) page->pixels[static_cast<ptrdiff_t>(y) * page->rowBytes + x] = c;
  };
  const uint8_t encre = Gris(17);
  // Twelve staves of five lines, 3 pixels thick, 24 pixels apart.
  for (int portee = 0; portee < 12; ++portee) {
    const int haut = 250 + portee * 270;
    for (int l = 0; l < 5; ++l) {
      for (int e = 0; e < 3; ++e) {
        for (int x = 150; x < kLargeur - 150; ++x) Pose(x, haut + l * 24 + e, encre);
      }
    }
    // Note heads with stems.
    for (int n = 0; n < 40; ++n) {
      const int cx = 220 + n * 55;
      const int cy = haut + static_cast<int>(hasard() % 9) * 12;
      for (int dy = -10; dy <= 10; ++dy) {
        for (int dx = -14; dx <= 14; ++dx) {
          if (dx * dx * 100 + dy * dy * 196 <= 19600) Pose(cx + dx, cy + dy, encre);
        }
      }
      for (int y = cy - 80; y < cy; ++y) Pose(cx + 13, y, encre), Pose(cx + 14, y, encre);
    }
  }
  // Specks of 1 to 3 pixels.
  for (int s = 0; s < 20000; ++s) {
    const int x = static_cast<int>(hasard() % kLargeur);
    const int y = static_cast<int>(hasard() % kHauteur);
    Pose(x, y, encre);
    if (s % 3 == 0) Pose(x + 1, y, encre);
    if (s % 5 == 0) Pose(x, y + 1, encre);
  }
  // A dark scanner border down the left side and along the top.
  for (int y = 0; y < kHauteur; ++y) {
    for (int x = 0; x < 40; ++x) Pose(x, y, Gris(34));
  }
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < kLargeur; ++x) Pose(x, y, Gris(34));
  }
  const bool ok = WriteBmp8(chemin, *page);
  DisposeOffscreen(&page);
  return ok ? 0 : 1;
}

double Millisecondes(std::chrono::steady_clock::time_point debut) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
}

int Prepare(const std::string& chemin) {
  FichierScan entree;
  InitReglagesNouvellePage(entree);
  const std::filesystem::path p(chemin);
  std::snprintf(entree.libPath, sizeof entree.libPath, "%s", p.parent_path().c_str());
  std::snprintf(entree.nom, sizeof entree.nom, "%s", p.filename().c_str());
  entree.inverseVideo = 0;

  auto debut = std::chrono::steady_clock::now();
  OffscreenPtr page = nullptr;
  if (ChargeFichierScan(entree, &page) != CHARGE_OK) return 1;
  std::printf("load        %8.1f ms\n", Millisecondes(debut));
  debut = std::chrono::steady_clock::now();
  SeuilleOffscreen(page, entree.seuil);
  std::printf("threshold   %8.1f ms\n", Millisecondes(debut));
  debut = std::chrono::steady_clock::now();
  MangeMargeOffscreen(page);
  std::printf("margins     %8.1f ms\n", Millisecondes(debut));
  debut = std::chrono::steady_clock::now();
  DepoussiereOffscreen(page, 3);
  std::printf("dust (3)    %8.1f ms\n", Millisecondes(debut));
  DisposeOffscreen(&page);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InitCouleurs();
  if (argc == 3 && std::strcmp(argv[1], "--make") == 0) return Dessine(argv[2]);
  if (argc == 2) return Prepare(argv[1]);
  std::fprintf(stderr, "usage: bench_prepare --make PAGE.bmp | bench_prepare PAGE.bmp\n");
  return 2;
}
