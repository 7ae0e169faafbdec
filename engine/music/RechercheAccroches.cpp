#include "engine/music/RechercheAccroches.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/records/PageScan.h"
#include "engine/records/ListeFichiers.h"
#include "engine/staff/ElimineLignes.h"

namespace {

/// Block of the working bitmap, in staff spaces: a pixel stays where a horizontal run of
/// kBlocHorizontal (plus one pixel) and a vertical run of kBlocVertical begin, which stems, thin
/// lines and staff remnants never give.
constexpr double kBlocHorizontal = 0.4;
constexpr double kBlocVertical = 0.33;
/// Rows erased below a stroke, in staff spaces (one row at least): the anti-aliased edge and
/// the rows the block filter took away.
constexpr double kMargeEffacement = 0.4;
/// A piece of a stroke ends where its reference row jumps by this much (staff spaces); level k
/// counts only columns at least (k - 1) times this thick.
constexpr double kSautPiece = 0.5;

/// Thickest run a column takes beside its first one, in staff spaces of the working bitmap (whose
/// block filter takes a third of a space off every vertical run): beams, half a space thick, are
/// left a quarter thick there, a note head near the beams (a space thick, two in a chord) still
/// two thirds of a space, and must stay for the head search.
constexpr double kEpaisseurMaxRunEmpile = 0.5;

/// Largest share of a stroke's columns that may be single runs thicker than kEpaisseurMaxRunEmpile
/// in the working bitmap: a beam is thin there on every level, with a gap between levels, while
/// note heads side by side (seconds, touching chords) make a stroke two thirds of a space thick
/// and more in one run, which would be taken for a beam and erased with its heads.
constexpr double kPartColonnesEpaissesMax = 0.5;

/// Strokes shorter than the configured beam length, down to kLongueurMinAccrocheCourte staff
/// spaces, are beams of two stems set close (eighths a little over a space apart; the block
/// filter shortens a stroke by its block): such a stroke must run from one stem to the other,
/// each within kBoutAccrocheCourte of one of its ends and joined at the same end, and be no
/// thicker than kEpaisseurMaxAccrocheCourte per run (a note head is a space thick, a beam half);
/// each stem ends within kFinTigeAccrocheCourte of the stroke's rows and is at least
/// kTigeMinAccrocheCourte long.
constexpr double kLongueurMinAccrocheCourte = 1.0;
constexpr double kBoutAccrocheCourte = 0.5;
constexpr double kEpaisseurMaxAccrocheCourte = 0.75;
constexpr double kFinTigeAccrocheCourte = 0.3;
/// Shortest stem of such a beam: the strokes of a clef are shorter or end elsewhere.
constexpr double kTigeMinAccrocheCourte = 1.5;
/// Staff spaces from where the staff's lines begin in which a short stroke is no beam: the clef
/// stands there (about 2.7 spaces wide, set off from the lines' start), and the loop of a G clef
/// joined to the two strokes of its spine below it makes a bar between two stem-like strokes.
constexpr double kZoneCleAccrocheCourte = 3.5;

/// Strip column before which a short stroke belongs to the clef; none when the staff's line box is
/// not known.
int FinZoneCle(const PorteeScan& portee) {
  if (portee.airePortee.right <= portee.airePortee.left) return INT_MIN;
  return portee.airePortee.left - portee.airePorteeDansOffscreenGeneral.left +
         static_cast<int>(kZoneCleAccrocheCourte * portee.interligne);
}

/// Lines this close (staff spaces) are pieces of one stem: they do not share the stroke's columns
/// between them.
constexpr double kAutreTige = 0.5;

/// The largest level among the table's columns debut .. fin (strip columns, clamped to the table
/// and the strip); 0 when none.
int16_t NbCrocheEntre(const TableAccroche& table, int debut, int fin, int largeurBande) {
  debut = std::max({debut, 0, static_cast<int>(table.x0)});
  fin = std::min({fin, largeurBande - 1, table.x0 + table.nbColonnes - 1});
  int16_t niveau = 0;
  for (int xc = debut; xc <= fin; ++xc) {
    niveau = std::max<int16_t>(niveau, static_cast<int16_t>(table.colonnes[static_cast<size_t>(xc - table.x0)].nb));
  }
  return niveau;
}

int16_t TailleBlocHorizontal(double interligne) { return static_cast<int16_t>(kBlocHorizontal * interligne + 1.0); }
int16_t TailleBlocVertical(double interligne) { return static_cast<int16_t>(kBlocVertical * interligne); }

/// Top row of the black run through (x, y).
int HautDuSegment(const VueImage& image, int x, int y) {
  while (y > 0 && image.Noir(x, y - 1)) --y;
  return y;
}

/// Measures column x from row `ligne`: climbs to the stroke's top, then collects its runs down.
/// Runs thicker than a beam above or below the first one are note heads and are left out.
ColonneAccroche MesureColonne(const VueImage& image, int x, int ligne, double interligne) {
  const int pas = static_cast<int>(interligne);
  const double epaisseurMax = kEpaisseurMaxRunEmpile * interligne;
  int y = std::clamp(ligne, 0, image.hauteur - 1);
  for (;;) {
    if (image.Noir(x, y)) y = HautDuSegment(image, x, y);
    int trouve = -1;
    for (int r = y - 1; r >= 0 && r >= y - pas; --r) {
      if (image.Noir(x, r)) {
        trouve = r;
        break;
      }
    }
    if (trouve < 0 || trouve - HautDuSegment(image, x, trouve) + 1 > epaisseurMax) break;
    y = trouve;
  }

  ColonneAccroche colonne;
  colonne.debut = static_cast<uint16_t>(y);
  int fin = y;  // end (exclusive) of the last run, or the start before the first
  int premier = -1;
  for (int r = y; r < image.hauteur && r - fin < interligne; ++r) {
    if (!image.Noir(x, r)) continue;
    int e = r;
    while (e < image.hauteur && image.Noir(x, e)) ++e;
    if (premier >= 0 && e - r > epaisseurMax) break;
    if (premier < 0) {
      premier = r;
    } else {
      colonne.ecart = static_cast<uint16_t>(std::min<int>(colonne.ecart, r - fin));
    }
    ++colonne.nb;
    fin = e;
    r = e;
  }
  if (premier >= 0) {
    colonne.debut = static_cast<uint16_t>(premier);
    colonne.longueur = static_cast<uint16_t>(fin - premier);
  }
  return colonne;
}

/// Table position i clamped to lo .. hi, then to the columns walked.
int PositionBornee(const TableAccroche& table, int i, int lo, int hi) {
  i = std::min(std::max(i, lo), hi);
  return std::clamp(i, 0, table.nbColonnes - 1);
}

}  // namespace

int16_t ParcourtColonnesAccroche(const VueImage& travail, int16_t x0, int16_t y0, double interligne,
                                 TableAccroche& table) {
  if (table.colonnes.size() < static_cast<size_t>(std::max<int16_t>(travail.largeur, 0))) {
    table.colonnes.resize(static_cast<size_t>(travail.largeur));
  }
  table.x0 = x0;
  table.nbColonnes = 0;
  if (travail.Vide() || x0 < 0 || y0 < 0 || y0 >= travail.hauteur) return 0;
  int ligne = y0;
  for (int x = x0; x < travail.largeur; ++x) {
    const ColonneAccroche colonne = MesureColonne(travail, x, ligne, interligne);
    if (colonne.nb == 0) break;
    table.colonnes[static_cast<size_t>(table.nbColonnes++)] = colonne;
    ligne = colonne.debut;
  }
  return table.nbColonnes;
}

void LisseNbSegments(TableAccroche& table, double largeurMin) {
  std::vector<ColonneAccroche>& c = table.colonnes;
  const int nb = table.nbColonnes;
  int i = 0;
  while (i < nb) {
    int j = i + 1;
    while (j < nb && c[static_cast<size_t>(j)].nb == c[static_cast<size_t>(i)].nb) ++j;
    if (j < nb && j - i < largeurMin) {
      const ColonneAccroche source = i > 0 ? c[static_cast<size_t>(i - 1)] : c[static_cast<size_t>(j)];
      std::fill(c.begin() + i, c.begin() + j, source);
    }
    i = j;
  }
}

bool PenteAccrocheAcceptable(const TableAccroche& table, double interligne, double penteLimite) {
  long somme = 0;
  int nbPas = 0;
  for (size_t i = 1; i < static_cast<size_t>(std::max<int16_t>(table.nbColonnes, 0)); ++i) {
    const int pas = std::abs(table.colonnes[i].debut - table.colonnes[i - 1].debut);
    if (pas < interligne) {
      somme += pas;
      ++nbPas;
    }
  }
  // Without a single short step the start row jumps by a staff space or more at every column.
  if (nbPas == 0) return false;
  return static_cast<double>(somme) / nbPas < penteLimite;
}

int16_t LigneVertCoupeAccroche(const TableAccroche& table, const LigneVertScan& ligne, double margeX, double margeY) {
  const int n = table.N();
  if (table.nbColonnes <= 0) return 0;
  if (ligne.pos.h < table.x0 - margeX || ligne.pos.h > table.x0 + n + margeX) return 0;
  const int relatif = ligne.pos.h - table.x0;
  const int debut = PositionBornee(table, static_cast<int>(relatif - margeX), 2, n - 2);
  const int fin = PositionBornee(table, static_cast<int>(relatif + margeX), 2, n - 2);
  const int haut = ligne.pos.v;
  const int bas = haut + ligne.hauteur;
  for (int i = debut; i <= fin; ++i) {
    const ColonneAccroche& c = table.colonnes[static_cast<size_t>(i)];
    const int s = c.debut;
    const int e = c.debut + c.longueur;
    if (s <= haut && e >= bas) continue;
    if (haut >= s - margeY && haut <= e + margeY) return -1;
    if (bas >= s - margeY && bas <= e + margeY) return 1;
    if (haut <= s && bas >= e) return 1;
  }
  return 0;
}

void ClasseColonnesAccroche(TableAccroche& table, bool aBas, double interligne, const ParamCalcul& param) {
  std::vector<ColonneAccroche>& c = table.colonnes;
  const int nb = table.nbColonnes;
  if (nb <= 0) return;
  const double demi = kSautPiece * interligne;
  const double largeurMin = param.AccrocheLargeurMinimaleMorceauAccroche * interligne;
  auto reference = [&](int i) {
    const ColonneAccroche& col = c[static_cast<size_t>(i)];
    return aBas ? col.debut + col.longueur : static_cast<int>(col.debut);
  };

  // Short pieces: a piece is a run of columns of the same count whose reference row moves by
  // less than half a staff space per column.
  for (int i = 0; i < nb;) {
    int j = i + 1;
    while (j < nb && std::abs(reference(j) - reference(j - 1)) < demi &&
           c[static_cast<size_t>(j)].nb == c[static_cast<size_t>(j - 1)].nb) {
      ++j;
    }
    if (j < nb && j - i < largeurMin) {
      for (int k = i; k < j; ++k) c[static_cast<size_t>(k)].nb = 0;
    }
    i = j;
  }
  if (nb >= 2) {
    ColonneAccroche& derniere = c[static_cast<size_t>(nb - 1)];
    const ColonneAccroche& avant = c[static_cast<size_t>(nb - 2)];
    if (std::abs(derniere.debut - avant.debut) >= demi && derniere.nb != avant.nb) derniere.nb = 0;
  }

  // Mean thickness of each count, then levels too close to the next higher one merge into it.
  double moyenne[5] = {0, 0, 0, 0, 0};
  for (int k = 1; k <= 4; ++k) {
    double somme = 0;
    int compte = 0;
    for (int i = 0; i < nb; ++i) {
      const ColonneAccroche& col = c[static_cast<size_t>(i)];
      if (col.nb == k && col.longueur >= (k - 1) * demi) {
        somme += col.longueur;
        ++compte;
      }
    }
    moyenne[k] = compte > 0 ? somme / compte : 0.0;
  }
  const double ecartMin = param.AccrocheEpaisseurMinimaleBarreSimple * interligne;
  double superieure = 0.0;
  for (int k = 4; k >= 1; --k) {
    if (moyenne[k] == 0.0) continue;
    if (superieure != 0.0 && std::fabs(moyenne[k] - superieure) < ecartMin) {
      superieure = std::min(superieure, moyenne[k]);
      moyenne[k] = 0.0;
    } else {
      superieure = moyenne[k];
    }
  }

  // Each counted column takes the level of the nearest mean; the others that of a neighbour.
  std::vector<uint16_t> niveau(static_cast<size_t>(nb), 0);
  for (int i = 0; i < nb; ++i) {
    const ColonneAccroche& col = c[static_cast<size_t>(i)];
    if (col.nb == 0) continue;
    double meilleur = 0.0;
    for (int k = 1; k <= 4; ++k) {
      if (moyenne[k] == 0.0) continue;
      const double distance = std::fabs(moyenne[k] - col.longueur);
      if (niveau[static_cast<size_t>(i)] == 0 || distance < meilleur) {
        niveau[static_cast<size_t>(i)] = static_cast<uint16_t>(k);
        meilleur = distance;
      }
    }
  }
  uint16_t premierClasse = 1;
  for (int i = 0; i < nb; ++i) {
    if (niveau[static_cast<size_t>(i)] != 0) {
      premierClasse = niveau[static_cast<size_t>(i)];
      break;
    }
  }
  uint16_t courant = premierClasse;
  for (int i = 0; i < nb; ++i) {
    if (niveau[static_cast<size_t>(i)] != 0) courant = niveau[static_cast<size_t>(i)];
    c[static_cast<size_t>(i)].nb = courant;
  }
}

int16_t NbCrocheAutourX(const TableAccroche& table, int16_t x, double margeX, int16_t largeurBande) {
  const int debut = std::max({static_cast<int>(x - margeX), 0, static_cast<int>(table.x0)});
  const int fin = std::min({static_cast<int>(x + margeX), largeurBande - 1, table.x0 + table.nbColonnes - 1});
  int16_t niveau = 0;
  for (int xc = debut; xc <= fin; ++xc) {
    niveau = std::max<int16_t>(niveau, static_cast<int16_t>(table.colonnes[static_cast<size_t>(xc - table.x0)].nb));
  }
  return niveau;
}

void EffaceAccroche(const VueImage& image, const TableAccroche& table, double margeX, double margeY, int16_t t1,
                    int16_t marge) {
  if (image.Vide() || table.nbColonnes <= 0) return;
  const int n = table.N();
  const int debut = static_cast<int>(-margeX);
  const int fin = static_cast<int>(n + margeY + t1);
  for (int dx = debut; dx <= fin; ++dx) {
    const int x = table.x0 + dx;
    if (x < 0 || x >= image.largeur) continue;
    const ColonneAccroche& c = table.colonnes[static_cast<size_t>(PositionBornee(table, dx, 2, n - 1))];
    const int haut = std::max(0, c.debut - 2);
    const int bas = std::min<int>(image.hauteur - 1, c.debut + c.longueur + marge);
    for (int y = haut; y <= bas; ++y) image.Ligne(y)[x] = idxCouleurBlanc;
  }
}

bool AnalyseAccroche(const VueImage& travail, const VueImage& bande, PorteeScan& portee, const ParamCalcul& param,
                     int16_t x0, int16_t y0, int16_t idAccroche, TableAccroche& table) {
  const double interligne = portee.interligne;
  ParcourtColonnesAccroche(travail, x0, y0, interligne, table);
  // Note heads side by side are no beam.
  int epaisses = 0;
  for (int i = 0; i < table.nbColonnes; ++i) {
    const ColonneAccroche& c = table.colonnes[static_cast<size_t>(i)];
    if (c.nb == 1 && c.longueur > kEpaisseurMaxRunEmpile * interligne) ++epaisses;
  }
  if (epaisses > kPartColonnesEpaissesMax * table.nbColonnes) return false;
  const bool courte = table.N() < param.AccrocheLargeurMinimaleBarre * interligne;
  if (courte && (table.N() < kLongueurMinAccrocheCourte * interligne || table.x0 < FinZoneCle(portee))) return false;
  if (courte) {
    for (int i = 0; i < table.nbColonnes; ++i) {
      const ColonneAccroche& c = table.colonnes[static_cast<size_t>(i)];
      if (c.longueur > kEpaisseurMaxAccrocheCourte * interligne * std::max<int>(c.nb, 1)) return false;
    }
  }
  LisseNbSegments(table, param.AccrocheLargeurMinimaleMorceauAccroche * interligne);
  if (!PenteAccrocheAcceptable(table, interligne, param.AccrochePenteLimite * interligne)) return false;

  const double margeX = param.AccrocheMargeXIntersecteLigneVert * interligne;
  const double margeY = param.AccrocheMargeYIntersecteLigneVert * interligne;
  LigneVertScan* lignes = TabLignesVert(portee);
  const int nbLignes = lignes != nullptr ? portee.nbLignesVerticales : 0;
  std::vector<int16_t> contacts(static_cast<size_t>(nbLignes), 0);
  int aBas = 0;
  int aHaut = 0;
  for (int k = 0; k < nbLignes; ++k) {
    contacts[static_cast<size_t>(k)] = LigneVertCoupeAccroche(table, lignes[k], margeX, margeY);
    if (contacts[static_cast<size_t>(k)] == 1) ++aBas;
    if (contacts[static_cast<size_t>(k)] == -1) ++aHaut;
  }
  // A beam joins two stems at least.
  if (aBas < 2 && aHaut < 2) return false;
  if (courte) {
    // Stems at both ends of the stroke, joined at the same end.
    const double bout = kBoutAccrocheCourte * interligne;
    const int gauche = table.x0;
    const int droite = table.x0 + table.nbColonnes - 1;
    bool cote[2][2] = {{false, false}, {false, false}};  // [joined at the bottom][right end]
    const double finTige = kFinTigeAccrocheCourte * interligne;
    for (int k = 0; k < nbLignes; ++k) {
      const int16_t contact = contacts[static_cast<size_t>(k)];
      if (contact == 0) continue;
      const int x = lignes[k].pos.h;
      // The stem must end on the stroke: the bars of a sharp or a natural lie inside its strokes.
      const ColonneAccroche& c =
          table.colonnes[static_cast<size_t>(std::clamp(x - table.x0, 0, table.nbColonnes - 1))];
      const int haut = lignes[k].pos.v;
      const int bas = haut + lignes[k].hauteur;
      const auto surTrait = [&](int y) { return y >= c.debut - finTige && y <= c.debut + c.longueur + finTige; };
      if (!surTrait(contact == 1 ? bas : haut) || lignes[k].hauteur < kTigeMinAccrocheCourte * interligne) continue;
      if (std::abs(x - gauche) <= bout) cote[contact == 1][0] = true;
      if (std::abs(x - droite) <= bout) cote[contact == 1][1] = true;
    }
    if (!(cote[0][0] && cote[0][1]) && !(cote[1][0] && cote[1][1])) return false;
  }

  ClasseColonnesAccroche(table, aBas > aHaut, interligne, param);
  for (int k = 0; k < nbLignes; ++k) {
    if (contacts[static_cast<size_t>(k)] == 0) continue;
    // The columns within the margin that lie nearer this stem than any other stem the stroke
    // touches: a neighbour's hook (a secondary beam on its far side only) is not this stem's beam.
    const int x = lignes[k].pos.h;
    double gauche = x - margeX;
    double droite = x + margeX;
    for (int j = 0; j < nbLignes; ++j) {
      if (contacts[static_cast<size_t>(j)] == 0) continue;
      const int autre = lignes[j].pos.h;
      if (std::abs(autre - x) < kAutreTige * interligne) continue;
      if (autre < x) gauche = std::max(gauche, (autre + x) / 2.0);
      if (autre > x) droite = std::min(droite, (autre + x) / 2.0);
    }
    // A stem crowded by others so that none of the stroke's columns is nearer to it keeps the
    // level of the whole margin.
    int16_t niveau = NbCrocheEntre(table, static_cast<int>(std::ceil(gauche)), static_cast<int>(std::floor(droite)),
                                   travail.largeur);
    if (niveau == 0) niveau = NbCrocheAutourX(table, lignes[k].pos.h, margeX, travail.largeur);
    if (niveau > 0 && (lignes[k].nbCroche == 0 || lignes[k].nbCroche < niveau)) {
      lignes[k].nbCroche = niveau;
      lignes[k].idAccroche = idAccroche;
    }
  }

  const int16_t t1 = TailleBlocHorizontal(interligne);
  const int16_t marge = static_cast<int16_t>(std::max(1, static_cast<int>(kMargeEffacement * interligne)));
  EffaceAccroche(travail, table, margeX, margeY, t1, marge);
  EffaceAccroche(bande, table, margeX, margeY, t1, marge);
  return true;
}

int16_t RechercheAccroches(const VueImage& travail, const VueImage& bande, PorteeScan& portee,
                           const ParamCalcul& param, int16_t xDebut) {
  if (travail.Vide()) return 0;
  TableAccroche table;
  table.colonnes.resize(static_cast<size_t>(travail.largeur));
  int16_t idAccroche = 1;
  int16_t nbAcceptees = 0;
  for (int x = std::max<int>(0, xDebut); x < travail.largeur; ++x) {
    for (int y = 0; y < travail.hauteur; ++y) {
      if (!travail.Noir(x, y)) continue;
      if (AnalyseAccroche(travail, bande, portee, param, static_cast<int16_t>(x), static_cast<int16_t>(y), idAccroche,
                          table)) {
        ++idAccroche;
        ++nbAcceptees;
      } else {
        // Every pixel of this run climbs to the same top and would walk the same stroke.
        while (y + 1 < travail.hauteur && travail.Noir(x, y + 1)) ++y;
      }
    }
  }
  return nbAcceptees;
}

bool DoRechercheAccroches() {
  const int16_t portee = pageScan.indexPortee;
  if (pageScan.offscreenPortee == nullptr || portee < 0 || portee >= pageScan.nbPortees) return false;
  PorteeScan& staff = PorteeScanIndex(portee);
  const double interligne = staff.interligne;
  OffscreenPtr travail = DoElimineLignesHorizontalesEtVerticalesOffscreen(
      pageScan.offscreenPortee, TailleBlocHorizontal(interligne), TailleBlocVertical(interligne));
  if (travail == nullptr) return false;
  const int16_t xDebut =
      static_cast<int16_t>(std::max(0, staff.airePortee.left - staff.airePorteeDansOffscreenGeneral.left));
  RechercheAccroches(VueOffscreen(travail), VueOffscreen(pageScan.offscreenPortee), staff, listeFichiers.paramCalcul,
                     xDebut);
  DisposeOffscreen(&travail);
  return true;
}
