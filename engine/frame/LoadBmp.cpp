#include "engine/frame/LoadBmp.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/frame/LoadImage.h"
#include "engine/storage/File.h"
#include "engine/storage/Messages.h"
#include "toolbox/Alert.h"

namespace {

constexpr uint16_t kTypeBmp = 0x4D42;  // "BM"
constexpr int32_t kTailleEnteteFichier = 14;
constexpr uint32_t kTailleEnteteInfoMinimale = 40;
constexpr int32_t kCoteMaximal = 32767;
constexpr uint32_t kNombreMaxCouleurs = 256;

constexpr const char* kRaisonMauvaisEntete = "BMP: Bad header.";
constexpr const char* kRaisonTableCouleurs = "Can't extract bitMapInfo.";
constexpr const char* kRaisonRle8Memoire = "Can't decompress RLE8 : not enough memory";
/// A file holding less than this share of its pixel data (one part in ten) is damaged, not short:
/// it is refused before the page is made. A file short by less keeps what it holds, with an alert.
constexpr int64_t kPartMinimaleDonnees = 10;

enum CompressionBmp : uint32_t {
  BMP_SANS_COMPRESSION = 0,
  BMP_RLE8 = 1,
  BMP_RLE4 = 2,
};

std::string raisonEchec;

void Echec(const std::string& raison) { raisonEchec = raison; }

/// Reads little-endian fields byte by byte against the length taken when the stream was opened:
/// a byte past the end reads as 0 and marks the read incomplete.
class LecteurOctets {
 public:
  LecteurOctets(std::FILE* flux, long longueur) : flux_(flux), longueur_(longueur) {}

  bool Positionne(long position) {
    if (position < 0 || position > longueur_ || std::fseek(flux_, position, SEEK_SET) != 0) {
      incomplet_ = true;
      return false;
    }
    position_ = position;
    return true;
  }
  uint32_t Octet() {
    if (position_ >= longueur_) {
      incomplet_ = true;
      return 0;
    }
    const int octet = std::fgetc(flux_);
    if (octet == EOF) {
      incomplet_ = true;
      position_ = longueur_;
      return 0;
    }
    ++position_;
    return static_cast<uint32_t>(octet);
  }
  uint32_t Mot16() {
    const uint32_t bas = Octet();
    return bas | (Octet() << 8);
  }
  uint32_t Mot32() {
    const uint32_t bas = Mot16();
    return bas | (Mot16() << 16);
  }
  bool incomplet() const { return incomplet_; }
  long position() const { return position_; }
  long longueur() const { return longueur_; }

 private:
  std::FILE* flux_;
  long longueur_;
  long position_ = 0;
  bool incomplet_ = false;
};

struct EnteteBmp {
  uint16_t type = 0;
  uint32_t offsetDonnees = 0;  // read but not used: the rows follow the colour table
  uint32_t tailleEntete = 0;
  int32_t largeur = 0;
  int32_t hauteur = 0;          // negative: rows stored top row first
  uint16_t plans = 0;
  uint16_t bitsParPixel = 0;
  uint32_t compression = 0;
  uint32_t tailleImage = 0;
  uint32_t couleursUtilisees = 0;
  uint32_t couleursImportantes = 0;
};

bool LitEntete(LecteurOctets& lecteur, EnteteBmp& entete) {
  lecteur.Positionne(0);
  entete.type = static_cast<uint16_t>(lecteur.Mot16());
  lecteur.Mot32();  // file size
  lecteur.Mot16();  // reserved
  lecteur.Mot16();  // reserved
  entete.offsetDonnees = lecteur.Mot32();
  entete.tailleEntete = lecteur.Mot32();
  entete.largeur = static_cast<int32_t>(lecteur.Mot32());
  entete.hauteur = static_cast<int32_t>(lecteur.Mot32());
  entete.plans = static_cast<uint16_t>(lecteur.Mot16());
  entete.bitsParPixel = static_cast<uint16_t>(lecteur.Mot16());
  entete.compression = lecteur.Mot32();
  entete.tailleImage = lecteur.Mot32();
  lecteur.Mot32();  // horizontal pixels per metre
  lecteur.Mot32();  // vertical pixels per metre
  entete.couleursUtilisees = lecteur.Mot32();
  entete.couleursImportantes = lecteur.Mot32();
  if (entete.type != kTypeBmp || lecteur.incomplet()) return false;
  // The information header may be longer than its 40 common bytes (108 and 124 bytes carry colour
  // space data); it must lie inside the file.
  if (entete.tailleEntete < kTailleEnteteInfoMinimale ||
      int64_t{kTailleEnteteFichier} + entete.tailleEntete > lecteur.longueur()) {
    return false;
  }
  // Sizes the page bitmap can hold: sides of 1 to 32767 pixels (INT32_MIN has no opposite) and
  // padded rows of at most 32767 bytes.
  if (entete.largeur <= 0 || entete.largeur > kCoteMaximal || entete.hauteur == 0 ||
      entete.hauteur < -kCoteMaximal || entete.hauteur > kCoteMaximal || SurfaceRowBytes(entete.largeur, 8) < 0) {
    return false;
  }
  // A page over the pixel budget is refused before anything is allocated, saying why.
  if (const std::string refus = RaisonTaillePageRefusee(entete.largeur, std::abs(entete.hauteur)); !refus.empty()) {
    Alerte("BMP: %s", refus.c_str());
    return false;
  }
  return true;
}

/// Reads the colour table after the information header and maps each entry to the nearest palette
/// index. Pixel values past the table's end get the index of black.
bool LitTableCouleurs(LecteurOctets& lecteur, const EnteteBmp& entete, std::array<uint8_t, 256>& table) {
  uint32_t nombre = entete.couleursUtilisees;
  if (nombre == 0 && entete.bitsParPixel <= 8) nombre = uint32_t{1} << entete.bitsParPixel;
  if (nombre > kNombreMaxCouleurs) return false;
  const Palette& palette = DefaultPalette();
  table.fill(Color2Index(palette, RGBColor{0, 0, 0}));
  if (!lecteur.Positionne(kTailleEnteteFichier + static_cast<long>(entete.tailleEntete))) return false;
  for (uint32_t i = 0; i < nombre; ++i) {
    const uint32_t bleu = lecteur.Octet();
    const uint32_t vert = lecteur.Octet();
    const uint32_t rouge = lecteur.Octet();
    lecteur.Octet();  // reserved
    if (lecteur.incomplet()) return false;
    table[i] = Color2Index(palette, RGBColor{static_cast<uint16_t>(rouge * 256), static_cast<uint16_t>(vert * 256),
                                             static_cast<uint16_t>(bleu * 256)});
  }
  return true;
}

/// Expands RLE8 pixel data starting at `debut` of `source` into `sortie`: `hauteur` rows of
/// `longueurLigne` bytes, in stored order, zero where the stream writes nothing. Runs are clipped
/// to the row; the stream ends at an end-of-image mark, past the last row or at the end of the file.
/// `lignesManquantes` receives the rows the stream did not reach when the file ended first;
/// `lignesAtteintes` the rows it ended, moved past or wrote into before it stopped.
bool DecompresseRle8(std::FILE* source, long debut, long longueurFichier, int32_t largeur, int32_t hauteur,
                     int32_t longueurLigne, std::FILE* sortie, int32_t& lignesManquantes,
                     int32_t& lignesAtteintes) {
  lignesManquantes = 0;
  lignesAtteintes = 0;
  // An image of zeros first, so that skipped pixels and rows are defined.
  if (std::fflush(sortie) != 0 ||
      ftruncate(fileno(sortie), static_cast<off_t>(hauteur) * static_cast<off_t>(longueurLigne)) != 0) {
    Alerte("DrawBMP error : %s", kRaisonRle8Memoire);
    Echec(kRaisonRle8Memoire);
    return false;
  }
  LecteurOctets lecteur(source, longueurFichier);
  lecteur.Positionne(debut);
  std::vector<uint8_t> ligne(static_cast<size_t>(longueurLigne), 0);
  bool ligneModifiee = false;
  int32_t y = 0;
  int32_t x = 0;  // kept at most `largeur`: what lies past the row is not stored
  bool ok = true;

  auto EcritLigne = [&]() {
    if (!ligneModifiee || y >= hauteur) return true;
    if (std::fseek(sortie, static_cast<long>(y) * longueurLigne, SEEK_SET) != 0) {
      Alerte("fseek failed");
      Echec("fseek failed");
      return false;
    }
    if (std::fwrite(ligne.data(), 1, ligne.size(), sortie) != ligne.size()) {
      Alerte("Tmp file : write error");
      Echec("Tmp file : write error");
      return false;
    }
    std::fill(ligne.begin(), ligne.end(), uint8_t{0});
    ligneModifiee = false;
    return true;
  };

  while (ok && y < hauteur) {
    // Pairs start on even positions of the pixel data: an odd literal run is followed by a pad byte.
    if (((lecteur.position() - debut) & 1) != 0) lecteur.Octet();
    const uint32_t nombre = lecteur.Octet();
    const uint32_t valeur = lecteur.Octet();
    if (lecteur.incomplet()) {
      lignesManquantes = hauteur - y;
      break;
    }
    if (nombre > 0) {
      const int32_t n = std::min<int32_t>(static_cast<int32_t>(nombre), largeur - x);
      std::memset(ligne.data() + x, static_cast<int>(valeur), static_cast<size_t>(n));
      x += n;
      ligneModifiee = true;
    } else if (valeur == 0) {  // end of row
      ok = EcritLigne();
      ++y;
      x = 0;
    } else if (valeur == 1) {  // end of image
      break;
    } else if (valeur == 2) {  // delta
      const uint32_t dx = lecteur.Octet();
      const uint32_t dy = lecteur.Octet();
      if (lecteur.incomplet()) break;
      if (dy > 0) {
        ok = EcritLigne();
        y += static_cast<int32_t>(dy);
      }
      x = std::min<int32_t>(x + static_cast<int32_t>(dx), largeur);
    } else {  // literal run of `valeur` bytes
      for (uint32_t i = 0; i < valeur && !lecteur.incomplet(); ++i) {
        const uint32_t octet = lecteur.Octet();
        if (lecteur.incomplet()) break;
        if (x < largeur) ligne[static_cast<size_t>(x++)] = static_cast<uint8_t>(octet);
      }
      ligneModifiee = true;
    }
  }
  lignesAtteintes = std::min(hauteur, y + (ligneModifiee ? 1 : 0));
  if (ok) ok = EcritLigne();
  if (ok && std::fflush(sortie) != 0) {
    Alerte("Tmp file : write error");
    Echec("Tmp file : write error");
    ok = false;
  }
  std::fseek(source, debut, SEEK_SET);
  return ok;
}

/// Converts `hauteur` stored rows of `source` (from its current position) into one palette index
/// per pixel, appended to `lignes`. Pixel data cut short reads as 0; `lignesManquantes` receives
/// the number of rows that were not read whole.
bool ConvertitLignes(std::FILE* source, const EnteteBmp& entete, int32_t hauteur, int32_t longueurLigne,
                     const std::array<uint8_t, 256>& table, std::FILE* lignes, int32_t& lignesManquantes) {
  lignesManquantes = 0;
  const int32_t largeur = entete.largeur;
  const int bits = entete.bitsParPixel;
  const size_t utiles = (static_cast<size_t>(bits) * static_cast<size_t>(largeur) + 7) / 8;
  const long remplissage = longueurLigne - static_cast<long>(utiles);
  std::vector<uint8_t> brut(utiles);
  std::vector<uint8_t> indexes(static_cast<size_t>(largeur));
  ConvertisseurCouleurs convertisseur;
  bool finDonnees = false;
  for (int32_t r = 0; r < hauteur; ++r) {
    size_t lus = finDonnees ? 0 : std::fread(brut.data(), 1, utiles, source);
    if (lus < utiles) {
      finDonnees = true;
      ++lignesManquantes;
      std::fill(brut.begin() + static_cast<ptrdiff_t>(lus), brut.end(), uint8_t{0});
    }
    if (!finDonnees && remplissage > 0 && std::fseek(source, remplissage, SEEK_CUR) != 0) {
      Alerte("fseek : failed");
      Echec("fseek : failed");
      return false;
    }
    switch (bits) {
      case 1:
        for (int32_t x = 0; x < largeur; ++x) indexes[x] = table[(brut[x >> 3] >> (7 - (x & 7))) & 1];
        break;
      case 4:
        for (int32_t x = 0; x < largeur; ++x) indexes[x] = table[(brut[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
      case 8:
        for (int32_t x = 0; x < largeur; ++x) indexes[x] = table[brut[x]];
        break;
      default:  // 24: blue, green, red
        for (int32_t x = 0; x < largeur; ++x) {
          const uint8_t* p = brut.data() + 3 * static_cast<size_t>(x);
          indexes[x] = convertisseur.Index(p[2], p[1], p[0]);
        }
        break;
    }
    if (std::fwrite(indexes.data(), 1, indexes.size(), lignes) != indexes.size()) {
      Alerte("Tmp file : write error");
      Echec("Tmp file : write error");
      return false;
    }
  }
  return true;
}

/// Makes the page bitmap from the converted rows, placing them by the row order of the file.
OffscreenPtr CreePageDepuisLignes(std::FILE* lignes, int32_t largeur, int32_t hauteur, bool hautEnPremier) {
  OffscreenPtr page = CreeOffscreen(static_cast<int16_t>(largeur), static_cast<int16_t>(hauteur), 8);
  if (page == nullptr) {
    Echec("not enough memory");
    return nullptr;
  }
  if (std::fflush(lignes) != 0 || std::fseek(lignes, 0, SEEK_SET) != 0) {
    Alerte("Tmp file : seek error");
    Echec("Tmp file : seek error");
    DisposeOffscreen(&page);
    return nullptr;
  }
  for (int32_t r = 0; r < hauteur; ++r) {
    const int32_t y = hautEnPremier ? r : hauteur - 1 - r;
    uint8_t* ligne = page->pixels + static_cast<ptrdiff_t>(y) * page->rowBytes;
    if (std::fread(ligne, 1, static_cast<size_t>(largeur), lignes) != static_cast<size_t>(largeur)) {
      Alerte("Tmp file : read error");
      Echec("Tmp file : read error");
      DisposeOffscreen(&page);
      return nullptr;
    }
  }
  if (std::fgetc(lignes) != EOF) Alerte("%s", TexteMessage(MSG_DONNEES_EN_TROP));
  return page;
}

}  // namespace

bool IsBmpFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) return false;
  const int b = std::fgetc(fichier);
  const int m = std::fgetc(fichier);
  std::fclose(fichier);
  return b == 'B' && m == 'M';
}

OffscreenPtr LoadBmpScanFile(const char* nom) {
  std::FILE* fichier = std::fopen(nom, "rb");
  if (fichier == nullptr) {
    Alerte("Can't load data");
    raisonEchec = "Can't load data";
    return nullptr;
  }
  OffscreenPtr page = LoadBmpScanFlux(fichier);
  std::fclose(fichier);
  return page;
}

OffscreenPtr LoadBmpScanFlux(std::FILE* flux) {
  raisonEchec.clear();
  if (flux == nullptr || std::fseek(flux, 0, SEEK_END) != 0) {
    Echec(kRaisonMauvaisEntete);
    return nullptr;
  }
  const long longueur = std::ftell(flux);
  if (longueur < 0) {
    Echec(kRaisonMauvaisEntete);
    return nullptr;
  }
  LecteurOctets lecteur(flux, longueur);
  EnteteBmp entete;
  if (!LitEntete(lecteur, entete)) {
    Echec(kRaisonMauvaisEntete);
    return nullptr;
  }
  std::array<uint8_t, 256> table{};
  if (!LitTableCouleurs(lecteur, entete, table)) {
    Echec(kRaisonTableCouleurs);
    return nullptr;
  }
  const long debutDonnees = lecteur.position();
  const int32_t hauteur = std::abs(entete.hauteur);
  const bool hautEnPremier = entete.hauteur < 0;
  const int bits = entete.bitsParPixel;

  if (entete.compression == BMP_RLE4) {
    Alerte("Codage RLE4 not tested: abort");
    Echec("Codage RLE4 not tested: abort");
    return nullptr;
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    Echec(FormatMessage("Can't draw a %d bits BMP", bits));
    return nullptr;
  }
  // RLE8 describes one byte per pixel; any other depth is a broken header.
  if (entete.compression == BMP_RLE8 && bits != 8) {
    Echec(kRaisonMauvaisEntete);
    return nullptr;
  }
  const int32_t longueurLigne =
      static_cast<int32_t>((static_cast<int64_t>(bits) * entete.largeur + 31) / 32 * 4);
  // A header with no pixel data at all after it is not a page; settled before the temporary
  // file and the page are made, however large the header says the image is.
  if (debutDonnees >= longueur) {
    Alerte("%s", TexteMessage(MSG_BMP_SANS_DONNEES));
    Echec(TexteMessage(MSG_BMP_SANS_DONNEES));
    return nullptr;
  }

  // Uncompressed rows: a file holding only a small part of them is damaged. Settled here, before
  // any row is converted and before the page is made.
  if (entete.compression != BMP_RLE8) {
    const int64_t utiles = (int64_t{bits} * entete.largeur + 7) / 8;
    const int64_t attendus = int64_t{longueurLigne} * (hauteur - 1) + utiles;
    const int64_t presents = int64_t{longueur} - debutDonnees;
    if (presents * kPartMinimaleDonnees < attendus) {
      const std::string raison = FormatMessage(TexteMessage(MSG_BMP_DONNEES_INSUFFISANTES),
                                               static_cast<long long>(presents), static_cast<long long>(attendus));
      Alerte("%s", raison.c_str());
      Echec(raison);
      return nullptr;
    }
  }

  FichierLignesTemporaire lignes;  // alerts "Can't open temporary file" itself
  if (lignes.fichier() == nullptr) {
    Echec("Can't open temporary file");
    return nullptr;
  }
  bool converti = false;
  int32_t lignesManquantes = 0;
  if (entete.compression == BMP_RLE8) {
    std::FILE* expanse = CreeFichierTemporaire();
    if (expanse == nullptr) {
      Alerte("DrawBMP error : %s", kRaisonRle8Memoire);
      Echec(kRaisonRle8Memoire);
      return nullptr;
    }
    int32_t lignesIncompletes = 0;  // none: the expanded file holds every row
    int32_t lignesAtteintes = 0;
    converti = DecompresseRle8(flux, debutDonnees, longueur, entete.largeur, hauteur, longueurLigne, expanse,
                               lignesManquantes, lignesAtteintes);
    // A stream that stops before its first row, or a file that ends after a small part of the rows,
    // is damaged: refused before the rows are converted and the page is made.
    std::string raison;
    if (converti && lignesAtteintes == 0) {
      raison = TexteMessage(MSG_BMP_RLE_SANS_LIGNE);
    } else if (converti && lignesManquantes > 0 && int64_t{lignesAtteintes} * kPartMinimaleDonnees < hauteur) {
      raison = FormatMessage(TexteMessage(MSG_BMP_RLE_INSUFFISANT), lignesAtteintes, hauteur);
    }
    if (!raison.empty()) {
      EffaceFichierTemporaire(expanse);
      Alerte("%s", raison.c_str());
      Echec(raison);
      return nullptr;
    }
    converti = converti && std::fseek(expanse, 0, SEEK_SET) == 0 &&
               ConvertitLignes(expanse, entete, hauteur, longueurLigne, table, lignes.fichier(), lignesIncompletes);
    EffaceFichierTemporaire(expanse);
  } else {
    converti = std::fseek(flux, debutDonnees, SEEK_SET) == 0 &&
               ConvertitLignes(flux, entete, hauteur, longueurLigne, table, lignes.fichier(), lignesManquantes);
  }
  if (!converti) {
    if (raisonEchec.empty()) Echec("fseek : failed");
    return nullptr;
  }
  OffscreenPtr page = CreePageDepuisLignes(lignes.fichier(), entete.largeur, hauteur, hautEnPremier);
  // A file cut short still gives what it holds; the user is told how much is missing.
  if (page != nullptr && lignesManquantes > 0) {
    Alerte(TexteMessage(MSG_BMP_LIGNES_MANQUANTES), lignesManquantes, hauteur);
  }
  return page;
}

const char* RaisonEchecBmp() { return raisonEchec.c_str(); }
