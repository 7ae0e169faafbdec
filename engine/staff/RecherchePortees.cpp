#include "engine/staff/RecherchePortees.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "engine/storage/Memory.h"
#include "engine/storage/Messages.h"
#include "engine/frame/PoliceMusique.h"
#include "engine/frame/Status.h"
#include "engine/frame/LoadImage.h"
#include "engine/staff/ElimineLignes.h"
#include "engine/records/ListeFichiers.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"
#include "toolbox/Surface.h"

namespace {

// Column scan: a white gap between two lines of a staff is 5 to 21 pixels (kBlancLong - 1), a
// staff line at most 5 pixels thick; a white run of 22 pixels or more lies outside any staff.
constexpr int kBlancMinEntreLignes = 5;
constexpr int kBlancLong = 22;
constexpr int kNoirMaxLigne = 5;
/// Largest distance (pixels) between a thin run and the row the open series predicts for it.
constexpr double kEcartMaxSerie = 2.0;
/// Line counts considered when counting a staff's lines (larger ones are ignored).
constexpr int kNbLignesMax = 11;
/// Empty line box of a staff before its series are assigned.
constexpr int16_t kAireVide = 32000;
/// Pixels of interline per dot per inch of scan resolution, for a target interline of 14 pixels.
constexpr double kDpiParPixelInterligne = 13.60544217687075;
constexpr double kInterligneIdeal = 14.0;
/// Half height, in interlines, of the window in which a staff line is looked for in one column
/// (the line's own half thickness plus the error of the interpolated samples).
constexpr double kDemiFenetreLigne = 0.15;
/// Length, in interlines, over which a staff line must run on from where it begins: longer than
/// any letter of an instrument name.
constexpr double kLongueurLignesSuivies = 2.0;
/// Share of the columns of that length that must hold the line: a clef on a blurred page breaks
/// the lines it crosses into pieces, while the strokes of a name that pass the horizontal-run
/// filter seldom lie on a line's row.
constexpr double kPartLignesSuivies = 0.5;
/// Smallest move, in interlines, of the left end to where the lines run on: a line end frayed by
/// blur or a pixel of antialiasing does not shift a staff that was already right.
constexpr double kDecalageMinBordGauche = 0.5;

/// Staff `portee` of `page` (no bounds check).
PorteeScan& PorteeDe(const PageScan& page, int16_t portee) { return TabPortees(page)[portee]; }

bool AjouteSerie(PageScan& page, const SerieLigne& serie) {
  const size_t taille = sizeof(SerieLigne) * static_cast<size_t>(page.nbSerieLigne + 1);
  if (page.tabSerieLigne == nullptr) {
    page.tabSerieLigne = NewHandle(taille);
    if (page.tabSerieLigne == nullptr) return false;
  } else if (!RetailleHandle(page.tabSerieLigne, taille)) {
    return false;
  }
  TabSeries(page)[page.nbSerieLigne++] = serie;
  return true;
}

void LibereSeries(PageScan& page) {
  LibereHandle(&page.tabSerieLigne);
  page.nbSerieLigne = 0;
}

bool AjoutePortee(PageScan& page, int16_t yPremiereLigne, int16_t yDerniereLigne) {
  const size_t taille = sizeof(PorteeScan) * static_cast<size_t>(page.nbPortees + 1);
  if (page.tabPortees == nullptr) {
    page.tabPortees = NewHandleClear(taille);
    if (page.tabPortees == nullptr) return false;
  } else if (!RetailleHandle(page.tabPortees, taille)) {
    return false;
  }
  PorteeScan nouvelle;
  nouvelle.yPremiereLigne = yPremiereLigne;
  nouvelle.yDerniereLigne = yDerniereLigne;
  TabPortees(page)[page.nbPortees++] = nouvelle;
  return true;
}

double MoyenneEspacements(const PageScan& page) {
  if (page.nbSerieLigne <= 0) return 0.0;
  double somme = 0.0;
  const SerieLigne* series = TabSeries(page);
  for (int32_t s = 0; s < page.nbSerieLigne; ++s) somme += series[s].espacement;
  return somme / page.nbSerieLigne;
}

/// Value at column x of the straight line through (x1, v1) and (x2, v2).
double Interpole(double x, double x1, double v1, double x2, double v2) {
  if (x2 == x1) return v1;
  return v1 + (v2 - v1) * (x - x1) / (x2 - x1);
}

bool EstValide(const PointLigne& point) { return point.y >= 0.0f; }

void InvalidePoint(PointLigne& point) {
  point.groupe = 0;
  point.y = -1.0f;
  point.interligne = 0.0f;
}

// ---- Sample cleaning ----

/// Index of the last sample of the first run labelled `groupe`, or -1.
int DernierPointPremierGroupe(const PointLigne* points, int nb, int16_t groupe) {
  int i = 0;
  while (i < nb && points[i].groupe != groupe) ++i;
  if (i == nb) return -1;
  while (i + 1 < nb && points[i + 1].groupe == groupe) ++i;
  return i;
}

int PremierPointGroupe(const PointLigne* points, int nb, int16_t groupe) {
  for (int i = 0; i < nb; ++i) {
    if (points[i].groupe == groupe) return i;
  }
  return -1;
}

/// True when group b continues the course of group a: their rows, each drawn on from its two
/// nearest samples (a lone sample keeps its own row), meet within half a staff space halfway
/// between them. A lone sample counts too: a staff whose beams or chords spoil one slice in two
/// leaves its true course in lone samples, and the largest course must gather them.
bool IsGroupesPointsAlignes(const PointLigne* points, int nb, int16_t a, int16_t b, float interligne) {
  const int la = DernierPointPremierGroupe(points, nb, a);
  const int fb = PremierPointGroupe(points, nb, b);
  if (la < 0 || fb < 0) return false;
  const int xm = static_cast<int>((points[la].x + points[fb].x) * 0.5);
  int ya = static_cast<int>(points[la].y);
  if (la >= 1 && points[la - 1].groupe == a) {
    ya = static_cast<int>(Interpole(xm, points[la - 1].x, points[la - 1].y, points[la].x, points[la].y));
  }
  int yb = static_cast<int>(points[fb].y);
  if (fb + 1 < nb && points[fb + 1].groupe == b) {
    yb = static_cast<int>(Interpole(xm, points[fb].x, points[fb].y, points[fb + 1].x, points[fb + 1].y));
  }
  return std::abs(ya - yb) <= 0.5 * interligne;
}

/// Index of the first labelled sample from `depart` on, stepping by `pas`; -1 when there is none.
int PointValideVoisin(const PointLigne* points, int nb, int depart, int pas) {
  for (int j = depart; j >= 0 && j < nb; j += pas) {
    if (points[j].groupe != 0) return j;
  }
  return -1;
}

/// Gives every invalid sample values from the valid ones (interpolated between the nearest on
/// each side, else extrapolated from the two nearest on one side, else copied).
void ComblePointsLigne(PointLigne* points, int nb, int16_t groupeValide) {
  for (int i = 0; i < nb; ++i) {
    if (points[i].groupe != 0) continue;
    const int p = PointValideVoisin(points, nb, i - 1, -1);
    const int q = PointValideVoisin(points, nb, i + 1, 1);
    if (p < 0 && q < 0) return;  // no valid sample at all
    int a = p;
    int b = q;
    if (q < 0) {
      a = PointValideVoisin(points, nb, p - 1, -1);
      b = p;
    } else if (p < 0) {
      a = q;
      b = PointValideVoisin(points, nb, q + 1, 1);
    }
    const int xi = static_cast<int>(points[i].x);
    double y = 0.0;
    double interligne = 0.0;
    if (a >= 0 && b >= 0) {
      y = Interpole(xi, points[a].x, points[a].y, points[b].x, points[b].y);
      interligne = Interpole(xi, points[a].x, points[a].interligne, points[b].x, points[b].interligne);
    } else {
      const PointLigne& seul = points[a >= 0 ? a : b];
      y = seul.y;
      interligne = seul.interligne;
    }
    points[i].y = static_cast<float>(static_cast<int>(y));
    points[i].interligne = static_cast<float>(std::max(0.0, interligne));
    points[i].groupe = groupeValide;
  }
}

/// Averages every inner sample with the line through its two neighbours.
void LissePointsLigne(PointLigne* points, int nb) {
  if (nb < 3 || !EstValide(points[0])) return;
  for (int i = 1; i < nb - 1; ++i) {
    const int xi = static_cast<int>(points[i].x);
    const PointLigne& g = points[i - 1];
    const PointLigne& d = points[i + 1];
    const int y = static_cast<int>(Interpole(xi, g.x, g.y, d.x, d.y));
    points[i].y = static_cast<float>((y + points[i].y) * 0.5);
    points[i].interligne =
        static_cast<float>((Interpole(xi, g.x, g.interligne, d.x, d.interligne) + points[i].interligne) * 0.5);
  }
}

void NettoiePointsPortee(PorteeScan& portee) {
  PointLigne* points = TabPointLigne(portee);
  const int nb = portee.nbPointLigne;
  if (points == nullptr || nb <= 0) return;

  // Labels: a run of valid samples without a jump of more than half a staff space.
  int16_t compteur = 0;
  for (int i = 0; i < nb; ++i) {
    if (!EstValide(points[i])) {
      points[i].groupe = 0;
    } else if (i > 0 && EstValide(points[i - 1])) {
      if (static_cast<int>(std::fabs(points[i].y - points[i - 1].y)) > 0.5 * portee.interligne) ++compteur;
      points[i].groupe = compteur;
    } else {
      points[i].groupe = ++compteur;
    }
  }
  const int16_t nbGroupes = compteur;

  // Merging of the groups that continue an earlier one.
  std::vector<int16_t> correspondance(static_cast<size_t>(nbGroupes) + 1);
  for (int16_t g = 0; g <= nbGroupes; ++g) correspondance[g] = g;
  for (int16_t a = 1; a <= nbGroupes; ++a) {
    for (int16_t b = static_cast<int16_t>(a + 1); b <= nbGroupes; ++b) {
      if (IsGroupesPointsAlignes(points, nb, a, b, portee.interligne)) correspondance[b] = a;
    }
  }
  for (int16_t g = nbGroupes; g >= 1; --g) {
    for (int i = 0; i < nb; ++i) {
      if (points[i].groupe == g) points[i].groupe = correspondance[g];
    }
  }

  // The largest group survives.
  std::vector<int> effectifs(static_cast<size_t>(nbGroupes) + 1, 0);
  for (int i = 0; i < nb; ++i) effectifs[points[i].groupe] += 1;
  int16_t principal = 0;
  for (int16_t g = 1; g <= nbGroupes; ++g) {
    if (principal == 0 || effectifs[g] > effectifs[principal]) principal = g;
  }
  for (int i = 0; i < nb; ++i) {
    if (principal == 0 || points[i].groupe != principal) InvalidePoint(points[i]);
  }
  if (principal == 0) return;

  ComblePointsLigne(points, nb, principal);
  LissePointsLigne(points, nb);
}

/// Number of black pixels of column x between rows debut and fin - 1; outside the page is white.
int NoirsColonne(const VueImage& image, int x, int debut, int fin) {
  if (x < 0 || x >= image.largeur) return 0;
  debut = std::max(debut, 0);
  fin = std::min(fin, static_cast<int>(image.hauteur));
  int nb = 0;
  for (int y = debut; y < fin; ++y) {
    if (image.Ligne(y)[x] == idxCouleurNoir) ++nb;
  }
  return nb;
}

bool ColonneVidePortee(const VueImage& image, const PorteeScan& p, int x, double& interligne) {
  interligne = CalculeInterlignePortee(p, static_cast<int16_t>(x));
  const int y0 = static_cast<int>(CalculePremiereLignePortee(p, static_cast<int16_t>(x)) - 0.5 * interligne);
  const int fin = static_cast<int>(interligne * p.nbLignes + y0);
  return NoirsColonne(image, x, y0, fin) == 0;
}

/// Half height (pixels) of the window in which a staff line is looked for around the row its
/// samples give: the samples are smoothed and interpolated, so a line may lie a pixel or two off.
int DemiFenetreLigne(double interligne) { return std::max(2, static_cast<int>(kDemiFenetreLigne * interligne + 0.5)); }

/// True when line k of staff `p` has black in column x (page coordinates).
bool LignePresente(const VueImage& image, const PorteeScan& p, int k, int x) {
  const double interligne = CalculeInterlignePortee(p, static_cast<int16_t>(x));
  const double premiere = CalculePremiereLignePortee(p, static_cast<int16_t>(x));
  const int d = DemiFenetreLigne(interligne);
  const int y = static_cast<int>(premiere + k * interligne + 0.5);
  return NoirsColonne(image, x, y - d, y + d + 1) != 0;
}

/// First column from `gauche` (inclusive) to `fin` (exclusive) where line k of the staff begins to
/// run on: the column has the line, and so have most columns of the stretch of
/// kLongueurLignesSuivies interlines from it. -1 when there is none.
int DebutLigneSuivie(const VueImage& image, const PorteeScan& p, int k, int gauche, int fin, int longueur) {
  const int requis = static_cast<int>(std::ceil(kPartLignesSuivies * longueur));
  const int dernier = std::min<int>(fin + longueur, image.largeur);
  if (dernier <= gauche) return -1;
  std::vector<uint8_t> presente(static_cast<size_t>(dernier - gauche), 0);
  for (int x = gauche; x < dernier; ++x) presente[static_cast<size_t>(x - gauche)] = LignePresente(image, p, k, x);
  // Sliding count of the columns that have the line over [x, x + longueur).
  int compte = 0;
  for (int x = gauche; x < std::min(gauche + longueur, dernier); ++x) compte += presente[static_cast<size_t>(x - gauche)];
  for (int x = gauche; x < fin && x < dernier; ++x) {
    if (presente[static_cast<size_t>(x - gauche)] != 0 && compte >= requis) return x;
    compte -= presente[static_cast<size_t>(x - gauche)];
    if (x + longueur < dernier) compte += presente[static_cast<size_t>(x + longueur - gauche)];
  }
  return -1;
}

/// Column from `gauche` to `fin` where most lines of the staff run on: the median of the lines'
/// own starts, so that a clef or a blurred spot breaking a line or two at the start does not move
/// it, while ink beside the staff (an instrument name touching its first column, a bracket),
/// which may touch one line row or another but never runs along most of them, is left out. -1
/// when most lines never run on.
int DebutLignesSuivies(const VueImage& image, const PorteeScan& p, int gauche, int fin) {
  if (p.nbLignes <= 0 || p.interligne <= 0.0f || gauche >= fin) return -1;
  const int longueur = std::max(2, static_cast<int>(kLongueurLignesSuivies * p.interligne));
  std::vector<int> debuts;
  for (int k = 0; k < p.nbLignes; ++k) {
    const int debut = DebutLigneSuivie(image, p, k, gauche, fin, longueur);
    debuts.push_back(debut < 0 ? std::numeric_limits<int>::max() : debut);
  }
  std::sort(debuts.begin(), debuts.end());
  const int median = debuts[static_cast<size_t>(p.nbLignes / 2)];
  return median == std::numeric_limits<int>::max() ? -1 : median;
}

}  // namespace

// ---- Page scores ----

int16_t EvalueProprete(OffscreenPtr offscreen) {
  if (offscreen == nullptr || offscreen->height <= 0) return 0;
  const int largeur = offscreen->width;
  const int hauteur = offscreen->height;
  const int rowBytes = offscreen->rowBytes;
  const uint8_t* pixels = offscreen->pixels;
  int64_t compte = 0;
  for (int y = 1; y < hauteur - 1; ++y) {
    const uint8_t* haut = pixels + static_cast<size_t>(y - 1) * rowBytes;
    const uint8_t* ligne = haut + rowBytes;
    const uint8_t* bas = ligne + rowBytes;
    for (int x = 1; x < largeur - 1; ++x) {
      const uint8_t c = ligne[x];
      if (c != idxCouleurNoir && c != idxCouleurBlanc) continue;
      if (haut[x - 1] == c || haut[x] == c || haut[x + 1] == c || ligne[x - 1] == c || ligne[x + 1] == c ||
          bas[x - 1] == c || bas[x] == c || bas[x + 1] == c) {
        continue;
      }
      compte += c == idxCouleurNoir ? 1 : 5;
    }
  }
  const int64_t note = 1000 - compte * 4000 / hauteur;
  return static_cast<int16_t>(std::max<int64_t>(note, 0));
}

int16_t EvalueHorizontalitePortees(const PageScan& page) {
  if (page.nbPortees <= 0) return 0;
  int pirePente = 0;
  int pireCourbure = 0;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    const PorteeScan& portee = PorteeDe(page, s);
    const Rect aire = portee.airePorteeDansOffscreenGeneral;
    const int l = aire.left;
    const int r = aire.right;
    const int m = (l + r) / 2;
    if (!(l < m && m < r)) continue;
    const int yl = static_cast<int>(CalculePremiereLignePortee(portee, static_cast<int16_t>(l)));
    const int ym = static_cast<int>(CalculePremiereLignePortee(portee, static_cast<int16_t>(m)));
    const int yr = static_cast<int>(CalculePremiereLignePortee(portee, static_cast<int16_t>(r)));
    int pente = std::abs((yr - yl) * 1000 / (r - l));
    if (yl == ym && ym == yr && yl < 0) pente = 1000;
    const double interligne = CalculeInterlignePortee(portee, static_cast<int16_t>(m));
    int courbure = 0;
    if (interligne >= 0.01) courbure = static_cast<int>(std::abs((yr + yl) / 2 - ym) * 1000 / interligne);
    pirePente = std::max(pirePente, pente);
    pireCourbure = std::max(pireCourbure, courbure);
  }
  const int note = 1000 - 30 * pirePente - pireCourbure / 2;
  return static_cast<int16_t>(std::max(note, 0));
}

int16_t EvalueHorizontalitePortees() { return EvalueHorizontalitePortees(pageScan); }

// ---- Stages of the search ----

namespace {

/// AnalyseColonnePortee on column x given as its pixel of row 0 and the step from one row to the
/// next, over `hauteur` rows.
float AnalyseColonne(const uint8_t* colonne, ptrdiff_t pas, int16_t hauteur, PageScan& page, int16_t x,
                     int32_t* compteursBlancs, int seuilSerie) {
  const Rect aire{0, 0, hauteur, 0};
  int64_t sommeEpaisseurs = 0;
  int nbTraitsFins = 0;
  bool manqueMemoire = false;

  // Open series: first-line centre y0 (none when negative), line count n, spacing e.
  int y0 = -1;
  int n = 0;
  double e = 0.0;
  auto ferme = [&]() {
    if (y0 >= 0 && n >= seuilSerie && n > 0) {
      SerieLigne serie;
      serie.x = x;
      serie.y = static_cast<int16_t>(y0);
      serie.nbLigne = static_cast<int16_t>(n);
      serie.espacement = static_cast<float>(e);
      if (!AjouteSerie(page, serie)) manqueMemoire = true;
    }
    y0 = -1;
    n = 0;
    e = 0.0;
  };

  bool noir = false;
  int longueur = 0;
  const uint8_t* p = colonne + (aire.top + 1) * pas;
  for (int y = aire.top + 1; y < aire.bottom; ++y, p += pas) {
    const bool pixelNoir = *p == idxCouleurNoir;
    if (pixelNoir == noir) {
      ++longueur;
      continue;
    }
    const int L = longueur;
    if (!noir) {
      if (L >= kBlancLong) {
        for (int r = y - L + 1; r < y; ++r) compteursBlancs[r] += 1;
        ferme();
      } else if (L < kBlancMinEntreLignes) {
        ferme();
      }
    } else if (L > kNoirMaxLigne) {
      ferme();
    } else {
      sommeEpaisseurs += L;
      ++nbTraitsFins;
      const int centre = y - L / 2;
      if (y0 < 0) {
        y0 = centre;
        n = 1;
        e = 0.0;
      } else if (n == 1) {
        e = centre - y0;
        n = 2;
      } else if (std::fabs(y - y0 - n * e) <= kEcartMaxSerie) {
        e = static_cast<double>(y - y0) / n;
        ++n;
      } else {
        ferme();
      }
    }
    noir = pixelNoir;
    longueur = 1;
  }
  if (!noir && longueur >= kBlancLong) {
    for (int r = aire.bottom - longueur + 1; r < aire.bottom; ++r) compteursBlancs[r] += 1;
  }
  ferme();
  if (manqueMemoire) return -1.0f;
  return nbTraitsFins > 0 ? static_cast<float>(sommeEpaisseurs) / static_cast<float>(nbTraitsFins) : 0.0f;
}

}  // namespace

float AnalyseColonnePortee(const VueImage& image, PageScan& page, int16_t x, int32_t* compteursBlancs,
                           int seuilSerie) {
  return AnalyseColonne(image.Ligne(0) + x, image.rowBytes, image.hauteur, page, x, compteursBlancs, seuilSerie);
}

bool RechercheBandesPortees(PageScan& page, const int32_t* profil, int16_t hauteur, int32_t seuil) {
  // Without a single line series there is no staff line on the page, and no minimum band height:
  // the profile's bumps (the page's top rows, text) are not staves.
  if (page.nbSerieLigne <= 0) return true;
  const double hauteurMin = 2.0 * MoyenneEspacements(page);
  // Bands of the strong pass: a band of the weak pass that meets one of them (or comes within
  // half its height) is that staff again, not another one.
  std::vector<std::pair<int, int>> fortes;
  auto parcours = [&](int32_t seuilBande, bool faible) {
    int32_t precedent = 0;
    int debutBande = 0;
    for (int y = 0; y < hauteur; ++y) {
      const int32_t valeur = profil[y];
      if (valeur >= seuilBande && precedent < seuilBande) {
        debutBande = y;
      } else if (valeur < seuilBande && precedent >= seuilBande && y - debutBande > hauteurMin) {
        bool libre = true;
        for (const auto& [haut, bas] : fortes) {
          const int marge = (bas - haut) / 2;
          if (faible && y > haut - marge && debutBande < bas + marge) libre = false;
        }
        if (libre) {
          if (!faible) fortes.emplace_back(debutBande, y);
          if (!AjoutePortee(page, static_cast<int16_t>(debutBande), static_cast<int16_t>(y))) return false;
        }
      }
      precedent = valeur;
    }
    return true;
  };
  if (!parcours(seuil, false)) return false;
  if (page.nbPortees < 1) return true;
  // A staff shorter than most of the page (a short last system, or every staff of a system that
  // ends early) has long white runs across its rows in most columns and stays under the strong
  // threshold: the weak pass looks for it over the whole page, between the strong bands too.
  if (!parcours(seuil / 2, true)) return false;
  PorteeScan* portees = TabPortees(page);
  std::stable_sort(portees, portees + page.nbPortees,
                   [](const PorteeScan& a, const PorteeScan& b) { return a.yPremiereLigne < b.yPremiereLigne; });
  return true;
}

void AffecteSeriesAuxPortees(PageScan& page) {
  PorteeScan* portees = TabPortees(page);
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    portees[s].airePortee = Rect{kAireVide, kAireVide, static_cast<int16_t>(-kAireVide),
                                 static_cast<int16_t>(-kAireVide)};
  }
  if (page.nbPortees <= 0) return;
  SerieLigne* series = TabSeries(page);
  for (int32_t i = 0; i < page.nbSerieLigne; ++i) {
    SerieLigne& serie = series[i];
    const int centre = static_cast<int>(serie.y + serie.nbLigne * serie.espacement * 0.5);
    int16_t meilleure = 0;
    int meilleureDistance = 0;
    for (int16_t s = 0; s < page.nbPortees; ++s) {
      const int distance = std::abs((portees[s].yPremiereLigne + portees[s].yDerniereLigne) / 2 - centre);
      if (s == 0 || distance < meilleureDistance) {
        meilleure = s;
        meilleureDistance = distance;
      }
    }
    serie.indexPortee = meilleure;
    Rect& aire = portees[meilleure].airePortee;
    const int bas = static_cast<int>(serie.y + serie.nbLigne * serie.espacement);
    aire.left = std::min(aire.left, serie.x);
    aire.right = std::max(aire.right, serie.x);
    aire.top = std::min(aire.top, serie.y);
    aire.bottom = static_cast<int16_t>(std::max<int>(aire.bottom, bas));
  }
}

void CalculeNbLignesPortees(PageScan& page) {
  const SerieLigne* series = TabSeries(page);
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    int comptes[kNbLignesMax + 1] = {};
    for (int32_t i = 0; i < page.nbSerieLigne; ++i) {
      if (series[i].indexPortee == s && series[i].nbLigne >= 0 && series[i].nbLigne <= kNbLignesMax) {
        comptes[series[i].nbLigne] += 1;
      }
    }
    comptes[5] *= 2;
    comptes[6] *= 3;
    int16_t nbLignes = 5;
    int meilleur = 0;
    for (int16_t k = 0; k <= kNbLignesMax; ++k) {
      if (comptes[k] > meilleur) {
        meilleur = comptes[k];
        nbLignes = k;
      }
    }
    PorteeDe(page, s).nbLignes = nbLignes;
  }
}

bool CalculePointsLignesPortees(PageScan& page, int16_t largeurPage) {
  const SerieLigne* series = TabSeries(page);
  const int hauteurPage = page.aireTotalePage.bottom;
  std::vector<int> comptesLignes(static_cast<size_t>(std::max(hauteurPage, 0)) + 1, 0);
  std::vector<const SerieLigne*> seriesPortee;
  std::vector<const SerieLigne*> retenues;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    PorteeScan& portee = PorteeDe(page, s);
    seriesPortee.clear();
    double somme = 0.0;
    for (int32_t i = 0; i < page.nbSerieLigne; ++i) {
      if (series[i].indexPortee != s) continue;
      seriesPortee.push_back(&series[i]);
      somme += series[i].espacement;
    }
    portee.interligne = seriesPortee.empty() ? 0.0f : static_cast<float>(somme / seriesPortee.size());
    portee.largeurAire = static_cast<int16_t>(portee.nbLignes * portee.interligne);
    portee.nbPointLigne = 0;
    LibereHandle(&portee.tabPointLigne);
    const int w = portee.largeurAire;
    if (w <= 0) continue;

    const int nbPoints = largeurPage / w + 1;
    portee.tabPointLigne = NewHandleClear(sizeof(PointLigne) * static_cast<size_t>(nbPoints));
    if (portee.tabPointLigne == nullptr) return false;
    portee.nbPointLigne = static_cast<int16_t>(nbPoints);
    PointLigne* points = TabPointLigne(portee);
    // Every sample gets its column and starts without a measure; a sample whose slice would
    // begin past the page's right edge keeps it and is filled from its neighbours later.
    for (int k = 0; k < nbPoints; ++k) {
      points[k].x = static_cast<float>(w / 2 + k * w);
      InvalidePoint(points[k]);
    }
    for (int k = 0; k * w < largeurPage; ++k) {
      if (k >= nbPoints) {
        Alerte("Erreur");
        break;
      }
      const int gauche = k * w;
      const int droite = (k + 1) * w - 1;
      retenues.clear();
      for (const SerieLigne* serie : seriesPortee) {
        if (serie->nbLigne == portee.nbLignes && serie->x >= gauche && serie->x <= droite &&
            std::fabs(portee.interligne - serie->espacement) < 0.2 * portee.interligne && serie->y >= 0 &&
            serie->y < hauteurPage) {
          retenues.push_back(serie);
        }
      }
      int p = -1;
      for (const SerieLigne* serie : retenues) {
        const int c = ++comptesLignes[serie->y];
        if (p < 0 || c > comptesLignes[p] || (c == comptesLignes[p] && serie->y < p)) p = serie->y;
      }
      if (p >= 1 && retenues.size() >= 5) {
        auto compte = [&](int y) { return (y >= 0 && y < hauteurPage) ? comptesLignes[y] : 0; };
        const double poids = compte(p - 1) + compte(p) + compte(p + 1);
        points[k].y = static_cast<float>((compte(p - 1) * (p - 1.0) + compte(p) * static_cast<double>(p) +
                                          compte(p + 1) * (p + 1.0)) /
                                         poids);
        double sommeEspacements = 0.0;
        for (const SerieLigne* serie : retenues) sommeEspacements += serie->espacement;
        points[k].interligne = static_cast<float>(sommeEspacements / retenues.size());
      }
      for (const SerieLigne* serie : retenues) comptesLignes[serie->y] = 0;
    }
  }
  return true;
}

void NettoiePointsLignes(PageScan& page) {
  for (int16_t s = 0; s < page.nbPortees; ++s) NettoiePointsPortee(PorteeDe(page, s));
}

void AjusteBordsPortees(const VueImage& image, PageScan& page) {
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    PorteeScan& portee = PorteeDe(page, s);
    Rect& aire = portee.airePortee;
    double interligne = 0.0;
    int vides = 0;
    for (int x = aire.left; x < (aire.left + aire.right) / 2; ++x) {
      if (ColonneVidePortee(image, portee, x, interligne)) {
        if (++vides >= 2.0 * interligne) aire.left = static_cast<int16_t>(x + 1);
      } else {
        vides = 0;
      }
    }
    // The left end is where most of the lines run on: series found in a name or a bracket left of
    // the lines, touching them so that no empty stretch parts them, widened the box onto the text.
    const int debut = DebutLignesSuivies(image, portee, aire.left, (aire.left + aire.right) / 2);
    if (debut >= 0 && debut - aire.left >= kDecalageMinBordGauche * portee.interligne) {
      aire.left = static_cast<int16_t>(debut);
    }
    vides = 0;
    for (int x = aire.right; x > (aire.left + aire.right) / 2; --x) {
      if (ColonneVidePortee(image, portee, x, interligne)) {
        if (++vides >= 2.0 * interligne) aire.right = static_cast<int16_t>(x - 1);
      } else {
        vides = 0;
      }
    }
  }
}

int ConseilResolution(int resolution, double interligne) {
  if (resolution <= 0) return 0;
  if (interligne > 16.0) return resolution - static_cast<int>((interligne - kInterligneIdeal) * kDpiParPixelInterligne);
  if (interligne < 12.0) return resolution + static_cast<int>((kInterligneIdeal - interligne) * kDpiParPixelInterligne);
  return 0;
}

std::string TexteConseilResolution(int16_t langue, int resolution) {
  return FormatMessage(TexteMessage(MSG_CONSEIL_RESOLUTION, langue), resolution);
}

// ---- The search ----

namespace {

/// Row profile of the page from the column scan: few long white runs and many series inside the
/// staves, smoothed with the weights 1 2 3 4 3 2 1 / 16. \return the band threshold: the mean of
/// the positive values times `valSeuil`.
int32_t ConstruitProfil(const PageScan& page, const std::vector<int32_t>& compteursBlancs, double valSeuil,
                        std::vector<int32_t>& profil) {
  const int hauteur = static_cast<int>(profil.size());
  int32_t maximum = 0;
  for (int y = 1; y < hauteur; ++y) maximum = std::max(maximum, compteursBlancs[y]);
  for (int y = 0; y < hauteur; ++y) profil[y] = maximum - compteursBlancs[y];
  const SerieLigne* series = TabSeries(page);
  for (int32_t i = 0; i < page.nbSerieLigne; ++i) {
    const int etendue = static_cast<int>(series[i].nbLigne * series[i].espacement);
    for (int k = 0; k < etendue; ++k) {
      const int y = series[i].y + k;
      if (y >= 0 && y < hauteur) profil[y] += 1;
    }
  }
  static constexpr int kPoids[7] = {1, 2, 3, 4, 3, 2, 1};
  std::vector<int32_t> lisse(profil.size());
  for (int y = 0; y < hauteur; ++y) {
    int64_t somme = 0;
    for (int k = -3; k <= 3; ++k) {
      if (y + k >= 0 && y + k < hauteur) somme += static_cast<int64_t>(kPoids[k + 3]) * profil[y + k];
    }
    lisse[y] = static_cast<int32_t>(static_cast<double>(somme) * 0.0625);
  }
  profil.swap(lisse);
  int64_t sommePositifs = 0;
  int nbPositifs = 0;
  for (int y = 0; y < hauteur; ++y) {
    if (profil[y] > 0) {
      sommePositifs += profil[y];
      ++nbPositifs;
    }
  }
  return nbPositifs > 0 ? static_cast<int32_t>(static_cast<double>(sommePositifs) / nbPositifs * valSeuil) : 0;
}

}  // namespace

int16_t RecherchePortees(const VueImage& image, PageScan& page, const ParamCalcul& param) {
  const int hauteur = image.hauteur;
  std::vector<int32_t> compteursBlancs;
  try {
    compteursBlancs.assign(static_cast<size_t>(std::max(hauteur, 0)), 0);
  } catch (const std::bad_alloc&) {
    return RECHERCHE_SANS_MEMOIRE;
  }

  // Column scan.
  bool memoire = true;
  const int seuilSerie = static_cast<int>(param.RecherchePorteeNbTransitions);
  double sommeEpaisseurs = 0.0;
  int nbColonnes = 0;
  // The columns are read in bands copied column by column, so that each column's walk reads
  // consecutive bytes instead of one byte per row of the page.
  constexpr int kColonnesBande = 32;
  std::vector<uint8_t> bande;
  try {
    bande.resize(static_cast<size_t>(kColonnesBande) * static_cast<size_t>(std::max(hauteur, 0)));
  } catch (const std::bad_alloc&) {
    return RECHERCHE_SANS_MEMOIRE;
  }
  for (int x0 = 0; x0 < image.largeur && memoire; x0 += kColonnesBande) {
    const int nb = std::min(kColonnesBande, image.largeur - x0);
    for (int y = 0; y < hauteur; ++y) {
      const uint8_t* ligne = image.Ligne(y) + x0;
      for (int k = 0; k < nb; ++k) bande[static_cast<size_t>(k) * hauteur + y] = ligne[k];
    }
    for (int k = 0; k < nb && memoire; ++k) {
      const float epaisseur = AnalyseColonne(bande.data() + static_cast<size_t>(k) * hauteur, 1,
                                             static_cast<int16_t>(hauteur), page, static_cast<int16_t>(x0 + k),
                                             compteursBlancs.data(), seuilSerie);
      if (epaisseur < 0.0f) {
        memoire = false;
      } else if (epaisseur > 0.0f) {
        sommeEpaisseurs += epaisseur;
        ++nbColonnes;
      }
    }
  }
  page.epaisseurMoyenneLigne = nbColonnes > 0 ? static_cast<float>(sommeEpaisseurs / nbColonnes) : 0.0f;

  if (memoire) {
    std::vector<int32_t> profil;
    bool profilPret = true;
    try {
      profil.assign(static_cast<size_t>(hauteur), 0);
    } catch (const std::bad_alloc&) {
      profilPret = false;
    }
    if (profilPret) {
      const int32_t seuil = ConstruitProfil(page, compteursBlancs, param.RecherchePorteeValSeuil, profil);
      if (RechercheBandesPortees(page, profil.data(), static_cast<int16_t>(hauteur), seuil)) {
        AffecteSeriesAuxPortees(page);
        CalculeNbLignesPortees(page);
        if (CalculePointsLignesPortees(page, image.largeur)) {
          NettoiePointsLignes(page);
          AjusteBordsPortees(image, page);
        }
      }
    }
  }
  page.interligneMoyenne = static_cast<float>(MoyenneEspacements(page));
  LibereSeries(page);
  return memoire ? RECHERCHE_FAITE : RECHERCHE_INCOMPLETE;
}

bool RecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen, PageScan& page, const ParamCalcul& param) {
  if (offscreen == nullptr || *offscreen == nullptr) {
    Collapse("DoRecherchePorteesEtLibereOffscreen: no page");
    return false;
  }
  const uint32_t debut = TickCount();
  OffscreenPtr image = *offscreen;
  // Staves left from an earlier search would mix with this page's.
  if (page.nbPortees > 0 || page.tabPortees != nullptr) LiberePorteesScan(page);
  LibereSeries(page);
  page.aireTotalePage = Rect{0, 0, image->height, image->width};
  page.interligneMoyenne = 0.0f;
  page.epaisseurMoyenneLigne = 0.0f;
  page.noteProprete = EvalueProprete(image);

  bool resultat = false;
  if (DoElimineLignesVerticalesOffscreen(image, static_cast<int16_t>(param.RecherchePorteeNbPixelsConsectifs))) {
    const int16_t bilan = RecherchePortees(VueOffscreen(image), page, param);
    if (bilan != RECHERCHE_SANS_MEMOIRE) {
      if (BreakUtilisateur()) {
        page.interligneMoyenne = 0.0f;
      } else {
        const int conseil = ConseilResolution(ResolutionPageChargee(), page.interligneMoyenne);
        if (conseil != 0) Alerte("%s", TexteConseilResolution(LangueInterface(), conseil).c_str());
        // Without a single line series there is no staff space to judge: the page has no staff.
        if (page.interligneMoyenne > 0.0f && page.interligneMoyenne < 6.0f) {
          SetStatusErreur("%s", TexteMessage(MSG_INTERLIGNE_TROP_PETIT));
        }
        if (page.nbPortees < 1) {
          SetStatusErreur("%s", TexteMessage(MSG_AUCUNE_PORTEE));
        } else {
          resultat = bilan == RECHERCHE_FAITE;
        }
        if (page.interligneMoyenne < 1.0f) resultat = false;
      }
    }
  }
  LibereSeries(page);

  DisposeOffscreen(offscreen);
  MessageDebug("Fertig: %.1f sec", static_cast<double>(TickCount() - debut) / 60.0);
  CalculeAiresPortees(page);
  page.noteHorizontalitePortees = EvalueHorizontalitePortees(page);
  return resultat;
}

bool DoRecherchePorteesEtLibereOffscreen(OffscreenPtr* offscreen) {
  return RecherchePorteesEtLibereOffscreen(offscreen, pageScan, listeFichiers.paramCalcul);
}

// ---- Areas and geometry ----

Rect CalculeAireOffscreenPortee(PageScan& page, int16_t portee) {
  PorteeScan& p = PorteeDe(page, portee);
  const double i = p.interligne;
  int top = static_cast<int>(p.yPremiereLigne - 6.0 * i);
  int bottom = static_cast<int>(p.yDerniereLigne + 6.0 * i);
  top = std::max(top, 0);
  bottom = std::min(bottom, static_cast<int>(page.aireTotalePage.bottom));
  if (portee > 0) {
    const PorteeScan& precedente = PorteeDe(page, static_cast<int16_t>(portee - 1));
    if (top < precedente.yDerniereLigne + i) top = static_cast<int>(precedente.yDerniereLigne + i);
  }
  if (portee < page.nbPortees - 1) {
    const double limite = PorteeDe(page, static_cast<int16_t>(portee + 1)).yPremiereLigne - i;
    if (bottom <= limite) {
      const int basLignes = static_cast<int>(p.nbLignes * i + p.airePortee.top);
      if (bottom < basLignes) bottom = basLignes;
    } else {
      bottom = static_cast<int>(limite);
    }
  }
  // Raising the bottom to the line box must not carry it past the page (a staff without any
  // series has an empty line box far below); an area that would end above its top is empty, so
  // that no strip can be cut from it.
  bottom = std::min(bottom, static_cast<int>(page.aireTotalePage.bottom));
  if (bottom < top) bottom = top;
  Rect aire{static_cast<int16_t>(top), 0, static_cast<int16_t>(bottom), page.aireTotalePage.right};
  p.airePorteeAnalyse = aire;
  page.airePorteeAnalyse = Rect{static_cast<int16_t>(p.airePortee.top - aire.top), p.airePortee.left,
                                static_cast<int16_t>(p.airePortee.bottom - aire.top), p.airePortee.right};
  return aire;
}

Rect DoCalculeAireOffscreenPortee(int16_t portee) {
  if (portee < 0 || portee >= pageScan.nbPortees) {
    Collapse("DoCalculeAireOffscreenPortee: no staff %d", portee);
    return Rect{};
  }
  return CalculeAireOffscreenPortee(pageScan, portee);
}

void CalculeAiresPortees(PageScan& page) {
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    PorteeDe(page, s).airePorteeDansOffscreenGeneral = CalculeAireOffscreenPortee(page, s);
  }
}

void DoCalculeAiresPortees() { CalculeAiresPortees(pageScan); }

namespace {

/// Interpolated sample value at page column X: staff space (interligne) or first-line row.
double InterpoleSamples(const PorteeScan& p, double X, bool interligne) {
  const PointLigne* points = TabPointLigne(p);
  const int nb = points ? p.nbPointLigne : 0;
  if (nb < 2) {
    if (interligne) return p.interligne;
    return nb == 1 ? points[0].y : 0.0;
  }
  int j = 0;
  while (j < nb && points[j].x < X) ++j;
  const int s = std::clamp(j - 1, 0, nb - 2);
  const PointLigne& a = points[s];
  const PointLigne& b = points[s + 1];
  return interligne ? Interpole(X, a.x, a.interligne, b.x, b.interligne) : Interpole(X, a.x, a.y, b.x, b.y);
}

}  // namespace

double CalculeInterlignePortee(const PorteeScan& p, int16_t x) {
  const double valeur = InterpoleSamples(p, static_cast<double>(x) + p.airePorteeAnalyse.left, true);
  return std::max(valeur, 1.0);
}

double CalculePremiereLignePortee(const PorteeScan& p, int16_t x) {
  return InterpoleSamples(p, static_cast<double>(x) + p.airePorteeAnalyse.left, false) - p.airePorteeAnalyse.top;
}

double CalculeInterlignePortee(int16_t portee, int16_t x) {
  if (portee < 0 || portee >= pageScan.nbPortees) return 1.0;
  return CalculeInterlignePortee(PorteeScanIndex(portee), x);
}

double CalculePremiereLignePortee(int16_t portee, int16_t x) {
  if (portee < 0 || portee >= pageScan.nbPortees) return 0.0;
  return CalculePremiereLignePortee(PorteeScanIndex(portee), x);
}

int CalculeLargeurCar(const PorteeScan& portee, int16_t car) {
  return LargeurCaractereMusique(car, portee.hauteurFonte);
}
