#include "engine/music/GereMesures.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/frame/Status.h"
#include "engine/music/AnalyseArmature.h"
#include "engine/music/AnalyseSystemes.h"
#include "engine/music/Ruptures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/records/PageScan.h"
#include "engine/records/Sonata.h"
#include "engine/staff/RecherchePortees.h"
#include "engine/storage/Memory.h"

namespace {

bool PorteeValide(int16_t portee) { return portee >= 0 && portee < pageScan.nbPortees && TabPortees() != nullptr; }

/// Clef type of a clef character; TYPE_CLE_INCONNU for any other character.
int16_t TypeCleCaractere(int16_t car) {
  switch (car) {
    case SONATA_CLE_SOL: return TYPE_CLE_SOL;
    case SONATA_CLE_SOL_OCTAVA: return TYPE_CLE_SOL_OCTAVA;
    case SONATA_CLE_SOL_OCTAVA_BASSA: return TYPE_CLE_SOL_OCTAVA_BASSA;
    case SONATA_CLE_FA: return TYPE_CLE_FA;
    case SONATA_CLE_FA_OCTAVA: return TYPE_CLE_FA_OCTAVA;
    case SONATA_CLE_FA_OCTAVA_BASSA: return TYPE_CLE_FA_OCTAVA_BASSA;
    case SONATA_CLE_UT: return TYPE_CLE_UT;
    default: return TYPE_CLE_INCONNU;
  }
}

/// Spends the clef candidates read on a graph that a note head has claimed: an accidental, a head
/// and its stem merged can take a clef's shape, and such a clef after a bar line would change the
/// pitch of every note after it.
void EcarteClesSurNotes() {
  ProbCar* candidats = TabProbCar(pageScan);
  for (int16_t k = 0; candidats != nullptr && k < pageScan.nbProbCar; ++k) {
    ProbCar& c = candidats[k];
    if (c.utiliseParNote == 0) continue;
    switch (c.car) {
      case SONATA_CLE_SOL:
      case SONATA_CLE_SOL_OCTAVA:
      case SONATA_CLE_SOL_OCTAVA_BASSA:
      case SONATA_CLE_FA:
      case SONATA_CLE_FA_OCTAVA:
      case SONATA_CLE_FA_OCTAVA_BASSA:
      case SONATA_CLE_UT:
        c.actif = 0;
        break;
      default:
        break;
    }
  }
}

/// Columns right of the left edge of an F clef's graph where its two dots are looked for, in staff
/// spaces: the clef's body is about two spaces wide and its dots stand just right of it.
constexpr double kPointsCleFaDebut = 1.2;
constexpr double kPointsCleFaFin = 3.5;

/// Half the white between the two dots of an F clef, around the line they frame, in staff spaces:
/// each dot is under half a space across and centred in its space, while a stroke or a flag that
/// crosses the line is only cut there by the line's removal.
constexpr double kBlancEntrePointsCleFa = 0.2;

bool EstCleFa(int16_t type) {
  return type == TYPE_CLE_FA || type == TYPE_CLE_FA_OCTAVA || type == TYPE_CLE_FA_OCTAVA_BASSA;
}

/// True when column x of `vue` holds ink on a row from ya to yb.
bool NoirDans(const VueImage& vue, int x, int ya, int yb) {
  if (x < 0 || x >= vue.largeur) return false;
  for (int y = std::max(ya, 0); y <= yb && y < vue.hauteur; ++y) {
    if (vue.Ligne(y)[x] == idxCouleurNoir) return true;
  }
  return false;
}

/// Widths of a dot of an F clef, in staff spaces: a round dot is a third to half a space across,
/// while the strokes of flags and slurs that may cross the same spaces are under a fifth.
constexpr double kLargeurPointCleFaMin = 0.25;
constexpr double kLargeurPointCleFaMax = 0.8;

/// Width of the ink of row y of `vue` around column x, through the middle row of the ink that
/// column x holds between rows ya and yb; 0 when there is none.
int LargeurPoint(const VueImage& vue, int x, int ya, int yb) {
  int premier = -1;
  int dernier = -1;
  for (int y = std::max(ya, 0); y <= yb && y < vue.hauteur; ++y) {
    if (vue.Ligne(y)[x] != idxCouleurNoir) continue;
    if (premier < 0) premier = y;
    dernier = y;
  }
  if (premier < 0) return 0;
  const uint8_t* ligne = vue.Ligne((premier + dernier) / 2);
  int gauche = x;
  int droite = x;
  while (gauche > 0 && ligne[gauche - 1] == idxCouleurNoir) --gauche;
  while (droite + 1 < vue.largeur && ligne[droite + 1] == idxCouleurNoir) ++droite;
  return ligne[x] == idxCouleurNoir ? droite - gauche + 1 : 0;
}

/// Columns right of a G clef's left edge, in staff spaces, that its stem may take: the stem runs
/// through the middle of the clef (about 2.7 spaces wide, less when drawn small at a clef change),
/// from above the staff to below it, like a bar line, and the stroke traced down it may follow the
/// tail's curl to the left.
constexpr double kColonnesTigeCleSol = 1.8;

/// True when column x lies in the stem of a G clef read on the staff: a candidate that a note has
/// not claimed, scoring at least kProbChangementClefMin (spent or not: a clef read after a bar line
/// is spent before the lines right of it are looked at), whose left edge lies left of x by less
/// than kColonnesTigeCleSol staff spaces. A bar line drawn before a clef stands left of its edge,
/// and one drawn after it right of its whole width.
bool DansTigeCleSol(const PorteeScan& portee, const ProbCar* cars, int16_t nbCars, int16_t x) {
  for (int16_t k = 0; cars != nullptr && k < nbCars; ++k) {
    const ProbCar& c = cars[k];
    if (c.utiliseParNote != 0 || c.prob < kProbChangementClefMin) continue;
    if (c.car != SONATA_CLE_SOL && c.car != SONATA_CLE_SOL_OCTAVA && c.car != SONATA_CLE_SOL_OCTAVA_BASSA) continue;
    if (x >= c.pos.h && x < c.pos.h + kColonnesTigeCleSol * portee.interligne) return true;
  }
  return false;
}

/// Half the side of the square a dot of an F clef stands alone in, in staff spaces: the dot is
/// under half a space across, while the stroke of the clef's body, which may also cross both
/// spaces in one column, runs on out of it.
constexpr double kRayonPointCleFa = 0.6;

/// True when the ink through (x, y) of `vue` (8-connected) stays inside the square of half side
/// `rayon` around that pixel.
bool TacheIsolee(const VueImage& vue, int x, int y, int rayon) {
  const int cote = 2 * rayon + 1;
  std::vector<uint8_t> vu(static_cast<size_t>(cote * cote), 0);
  std::vector<std::pair<int, int>> pile{{x, y}};
  vu[static_cast<size_t>(rayon * cote + rayon)] = 1;
  while (!pile.empty()) {
    const auto [px, py] = pile.back();
    pile.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = px + dx, ny = py + dy;
        if (nx < 0 || ny < 0 || nx >= vue.largeur || ny >= vue.hauteur || vue.Ligne(ny)[nx] != idxCouleurNoir) continue;
        if (std::abs(nx - x) > rayon || std::abs(ny - y) > rayon) return false;
        uint8_t& marque = vu[static_cast<size_t>((ny - y + rayon) * cote + (nx - x + rayon))];
        if (marque != 0) continue;
        marque = 1;
        pile.emplace_back(nx, ny);
      }
    }
  }
  return true;
}

/// Every candidate of the family of cars[index] (same graph) becomes inactive.
void SetActiviteProbCarFamilleDans(ProbCar* cars, int16_t nbCars, int16_t index) {
  const int16_t famille = cars[index].idGraphe;
  for (int16_t k = 0; k < nbCars; ++k) {
    if (cars[k].idGraphe == famille) cars[k].actif = 0;
  }
}

}  // namespace

bool PointsCleFa(const VueImage& bande, const PorteeScan& portee, int16_t x, bool isoles) {
  const double i = portee.interligne;
  for (int c = static_cast<int>(x + kPointsCleFaDebut * i); c <= x + kPointsCleFaFin * i; ++c) {
    const double y1 = CalculePremiereLignePortee(portee, static_cast<int16_t>(c));
    const auto noir = [&](double haut, double bas) {
      return NoirDans(bande, c, static_cast<int>(y1 + haut * i), static_cast<int>(y1 + bas * i));
    };
    if (!noir(0.3, 0.7) || !noir(1.3, 1.7) || noir(1.0 - kBlancEntrePointsCleFa, 1.0 + kBlancEntrePointsCleFa) ||
        noir(-0.7, -0.3) || noir(2.3, 2.7)) {
      continue;
    }
    const auto point = [&](double haut, double bas) {
      const int largeur = LargeurPoint(bande, c, static_cast<int>(y1 + haut * i), static_cast<int>(y1 + bas * i));
      return largeur >= kLargeurPointCleFaMin * i && largeur <= kLargeurPointCleFaMax * i;
    };
    if (!point(0.2, 0.8) || !point(1.2, 1.8)) continue;
    const auto isole = [&](double haut, double bas) {
      for (int y = static_cast<int>(y1 + haut * i); y <= static_cast<int>(y1 + bas * i); ++y) {
        if (NoirDans(bande, c, y, y)) return TacheIsolee(bande, c, y, static_cast<int>(kRayonPointCleFa * i));
      }
      return false;
    };
    if (!isoles || (isole(0.2, 0.8) && isole(1.2, 1.8))) return true;
  }
  return false;
}

int16_t AjouteMesureElt(PorteeScan& portee) {
  const size_t taille = sizeof(MesureScan) * static_cast<size_t>(portee.nbMesures + 1);
  if (portee.mesures == nullptr) {
    portee.mesures = NewHandleClear(taille);
    if (portee.mesures == nullptr) return -1;
  } else if (!RetailleHandle(portee.mesures, taille)) {
    return -1;
  }
  const int16_t index = portee.nbMesures++;
  TabMesures(portee)[index] = MesureScan{};
  return index;
}

int16_t AjouteMesureElt(int16_t portee) { return PorteeValide(portee) ? AjouteMesureElt(PorteeScanIndex(portee)) : -1; }

int16_t AjouteMesurePortee(PorteeScan& portee, int16_t x) {
  const double distance = kDistanceMinMesures * portee.interligne;
  const MesureScan* mesures = TabMesures(portee);
  for (int16_t m = 0; m < portee.nbMesures; ++m) {
    if (std::abs(mesures[m].x - x) < distance) return -1;
  }
  const int16_t index = AjouteMesureElt(portee);
  if (index >= 0) TabMesures(portee)[index].x = x;
  return index;
}

int16_t AjouteMesurePortee(int16_t portee, int16_t x) {
  return PorteeValide(portee) ? AjouteMesurePortee(PorteeScanIndex(portee), x) : -1;
}

void SupprimeMesureElt(PorteeScan& portee, int16_t index) {
  if (index < 0 || index >= portee.nbMesures) return;
  MesureScan* mesures = TabMesures(portee);
  std::copy(mesures + index + 1, mesures + portee.nbMesures, mesures + index);
  --portee.nbMesures;
  if (portee.nbMesures == 0) {
    LibereTabMesurePortee(portee);
  } else {
    RetailleHandle(portee.mesures, sizeof(MesureScan) * static_cast<size_t>(portee.nbMesures));
  }
}

void SupprimeMesureElt(int16_t portee, int16_t index) {
  if (PorteeValide(portee)) SupprimeMesureElt(PorteeScanIndex(portee), index);
}

void TrieLesMesures(PorteeScan& portee) {
  MesureScan* mesures = TabMesures(portee);
  if (mesures == nullptr) return;
  std::sort(mesures, mesures + portee.nbMesures, [](const MesureScan& a, const MesureScan& b) { return a.x < b.x; });
}

void TrieLesMesures(int16_t portee) {
  if (PorteeValide(portee)) TrieLesMesures(PorteeScanIndex(portee));
}

void LibereTabMesurePortee(PorteeScan& portee) { LibereTable(&portee.mesures, &portee.nbMesures); }

void LibereTabMesurePortee(int16_t portee) {
  if (PorteeValide(portee)) LibereTabMesurePortee(PorteeScanIndex(portee));
}

bool DansSignesApresBarre(const PorteeScan& portee, int16_t x) {
  const MesureScan* mesures = TabMesures(portee);
  const double marge = kMargeSignesApresBarre * portee.interligne;
  for (int16_t m = 0; mesures != nullptr && m < portee.nbMesures; ++m) {
    if (mesures[m].clef.limiteDroite > mesures[m].x && x > mesures[m].x && x <= mesures[m].clef.limiteDroite + marge) {
      return true;
    }
  }
  return false;
}

bool TransformeLignesVerticalesEnBarreMesures(int16_t indexPortee, OffscreenPtr bande, const ParamCalcul& param,
                                              const ConfigCalcul& config) {
  if (!PorteeValide(indexPortee)) return true;
  PorteeScan* portee = &PorteeScanIndex(indexPortee);
  const double i = portee->interligne;
  const int h = static_cast<int>((portee->nbLignes - 1) * i);
  const double tol = param.MesureToleranceRecherche * i;
  const int16_t limite = portee->clef.limiteDroite;
  const int hauteurBande = bande != nullptr ? VueOffscreen(bande).hauteur
                                            : portee->airePorteeAnalyse.bottom - portee->airePorteeAnalyse.top;

  if (limite != 0) AjouteMesurePortee(*portee, limite);
  if (config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) EcarteClesSurNotes();

  bool interrompu = false;
  for (int16_t l = 0; l < portee->nbLignesVerticales; ++l) {
    if (BreakUtilisateur()) {
      interrompu = true;
      break;
    }
    LigneVertScan& ligne = TabLignesVert(*portee)[l];
    if (ligne.type != PAS_DE_QUEUE || ligne.pos.h <= limite) continue;
    const int y1 = static_cast<int>(CalculePremiereLignePortee(*portee, ligne.pos.h));
    const int haut = ligne.pos.v;
    const int bas = ligne.pos.v + ligne.hauteur;
    if (!(haut < y1 + tol && bas > y1 + h - tol)) continue;
    // Each end stops on an outer line or runs on to the strip's edge (the next staff of the
    // system): an end in the open beyond the lines is a stem's or a slur's.
    const double depassement = kDepassementBarreMax * i;
    const bool hautAccepte = haut >= y1 - depassement || haut <= tol;
    const bool basAccepte = bas <= y1 + h + depassement || bas >= hauteurBande - tol;
    if (!hautAccepte || !basAccepte) continue;
    // A bar line is upright: its trace keeps to its first column. The steep end of a slur
    // crossing the staff drifts steadily sideways as it goes down.
    if (ligne.derive > kDeriveBarreMax * i) continue;
    if (DansTigeCleSol(*portee, TabProbCar(pageScan), pageScan.nbProbCar, ligne.pos.h)) continue;
    if (DansSignesApresBarre(*portee, ligne.pos.h)) continue;
    ligne.type = LIGNE_MESURE;
    const int16_t x = ligne.pos.h;
    const int16_t ajout = AjouteMesurePortee(*portee, x);
    if (ajout >= 1 && config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) {
      CleScan cle;
      if (TraiteArmaturePortee(indexPortee, x, static_cast<int16_t>(kLargeurChangementClef * i), bande, false, &cle)) {
        portee = &PorteeScanIndex(indexPortee);
        TabMesures(*portee)[ajout].clef = cle;
      }
      portee = &PorteeScanIndex(indexPortee);
    }
  }

  // A stroke of those signs traced before their bar line was taken first: its boundary goes and
  // its line is unclassified again.
  for (int16_t m = 0; m < portee->nbMesures;) {
    const int16_t x = TabMesures(*portee)[m].x;
    if (!DansSignesApresBarre(*portee, x)) {
      ++m;
      continue;
    }
    SupprimeMesureElt(*portee, m);
    for (int16_t l = 0; l < portee->nbLignesVerticales; ++l) {
      LigneVertScan& ligne = TabLignesVert(*portee)[l];
      if (ligne.type == LIGNE_MESURE && ligne.pos.h == x) ligne.type = PAS_DE_QUEUE;
    }
  }
  TransformeCarRupturesEnMesure(indexPortee, TabProbCar(pageScan), pageScan.nbProbCar, bande, config);
  portee = &PorteeScanIndex(indexPortee);
  AjouteMesurePortee(*portee, portee->airePortee.right);
  TrieLesMesures(*portee);
  TraiteCarRepetitionMesure(*portee, TabProbCar(pageScan), pageScan.nbProbCar);
  if (config.rechercheChangementClef == MODE_RECHERCHE_CLE_MESURE) {
    TraiteChangementsClefDansMesures(*portee, TabProbCar(pageScan), pageScan.nbProbCar, VueOffscreen(bande));
  }
  return !interrompu;
}

bool TransformeLignesVerticalesEnBarreMesures() {
  return TransformeLignesVerticalesEnBarreMesures(pageScan.indexPortee, pageScan.offscreenPortee,
                                                  listeFichiers.paramCalcul, listeFichiers.configCalcul);
}

int TraiteChangementsClefDansMesures(PorteeScan& portee, ProbCar* cars, int16_t nbCars, const VueImage& bande) {
  MesureScan* mesures = TabMesures(portee);
  if (mesures == nullptr || cars == nullptr || portee.nbMesures < 2) return 0;
  // The best reading of each graph: the highest probability, the plain clef among equals (the
  // octava readings of a graph score as much as the plain one).
  std::vector<int16_t> choisis;
  for (int16_t c = 0; c < nbCars; ++c) {
    const ProbCar& car = cars[c];
    const int16_t type = TypeCleCaractere(car.car);
    if (type == TYPE_CLE_INCONNU || car.actif == 0 || car.utiliseParNote != 0 || car.prob < kProbChangementClefMin ||
        car.pos.h <= portee.clef.limiteDroite) {
      continue;
    }
    auto meme = std::find_if(choisis.begin(), choisis.end(),
                             [&](int16_t k) { return cars[k].idGraphe == car.idGraphe; });
    if (meme == choisis.end()) {
      choisis.push_back(c);
    } else if (car.prob > cars[*meme].prob ||
               (car.prob == cars[*meme].prob && type < TypeCleCaractere(cars[*meme].car))) {
      *meme = c;
    }
  }
  std::sort(choisis.begin(), choisis.end(), [&](int16_t a, int16_t b) { return cars[a].pos.h < cars[b].pos.h; });

  NoteScan* notes = TabNotes(portee);
  std::vector<bool> posees(static_cast<size_t>(portee.nbMesures), false);  // boundary clefs set here
  int lus = 0;
  for (int16_t c : choisis) {
    const ProbCar& clef = cars[c];
    const int16_t type = TypeCleCaractere(clef.car);
    int16_t k = -1;
    while (k + 1 < portee.nbMesures && mesures[k + 1].x < clef.pos.h) ++k;
    // Left of the first boundary or right of the last one: no measure to change.
    if (k < 0 || k + 1 >= portee.nbMesures) continue;
    // The F clef reading also fits heads with stems and other shapes: its dots make it sure.
    if (EstCleFa(type) && !PointsCleFa(bande, portee, clef.pos.h)) continue;
    const int16_t fin = mesures[k + 1].x;
    for (int16_t n = 0; notes != nullptr && n < portee.nbNotes; ++n) {
      NoteScan& note = notes[n];
      if (note.valide == kNoteValide && note.ptPos.h > clef.pos.h && note.ptPos.h < fin) note.typeCle = type;
    }
    // The boundary that closes the staff starts no measure. A later change in the same measure
    // replaces the clef an earlier one gave the boundary.
    CleScan& suivante = mesures[k + 1].clef;
    if (k + 2 < portee.nbMesures && (suivante.typeCle == TYPE_CLE_INCONNU || posees[static_cast<size_t>(k + 1)])) {
      posees[static_cast<size_t>(k + 1)] = true;
      suivante.typeCle = type;
      suivante.car = clef.car;
      suivante.posCle = clef.pos;
      suivante.probPresence = clef.prob;
    }
    SetActiviteProbCarFamilleDans(cars, nbCars, c);
    ++lus;
  }
  return lus;
}

void CalculeMesureNote(const MesureScan* mesures, int16_t nb, int16_t x, int16_t* numMesure, int16_t* posMesure) {
  *numMesure = 0;
  *posMesure = 0;
  if (mesures == nullptr || nb <= 0) return;
  int16_t k = 0;
  while (k < nb && mesures[k].x < x) ++k;
  if (k == 0) return;  // left of (or on) the first boundary
  if (k == nb) {       // right of the last boundary: end of the last measure
    *numMesure = static_cast<int16_t>(std::max(nb - 2, 0));
    *posMesure = 1000;
    return;
  }
  const int largeur = mesures[k].x - mesures[k - 1].x;
  *numMesure = static_cast<int16_t>(k - 1);
  *posMesure = largeur > 0 ? static_cast<int16_t>((x - mesures[k - 1].x) * 1000 / largeur) : 1000;
}

void PlaceNotesPortee(PorteeScan& portee) {
  NoteScan* notes = TabNotes(portee);
  if (notes == nullptr) return;
  const MesureScan* mesures = TabMesures(portee);
  for (int16_t n = 0; n < portee.nbNotes; ++n) {
    CalculeMesureNote(mesures, portee.nbMesures, notes[n].ptPos.h, &notes[n].numMesure, &notes[n].posMesure);
  }
}

bool DistribueNotesSurMesures() {
  if (!TraiteCoherenceGroupes()) return false;
  for (int16_t s = 0; s < pageScan.nbPortees; ++s) PlaceNotesPortee(PorteeScanIndex(s));
  return true;
}
