#include "engine/symbols/DefCroches.h"

#include <cstdlib>
#include <vector>

#include "engine/symbols/DefToolKit.h"
#include "engine/symbols/ExtraitFormes.h"

namespace {

/// Tag of the working graph merged around a stem: 'D', 'e', 'f', 'C'.
constexpr uint32_t kTagCroches = (uint32_t{'D'} << 24) | (uint32_t{'e'} << 16) | (uint32_t{'f'} << 8) | uint32_t{'C'};

/// Profile value of a row that is black in the sampled column.
constexpr int kNoir = 100;

/// What one reading of a column profile found.
struct LectureCroches {
  int32_t score = 0;
  int nbCroches = 0;
  int ligne = 0;  // row of the flags, counted from the graph's top
};

/// Row profile of column x: 100 where a run covers x, plus the row's number of runs.
void CalculeProfilColonne(const GraphElt* graphe, int x, std::vector<int>& profil) {
  profil.assign(static_cast<size_t>(graphe->nbLignes), 0);
  for (int r = 0; r < graphe->nbLignes; ++r) {
    const LigneElt& ligne = graphe->ligne[r];
    int valeur = ligne.nbPoints;
    for (int i = 0; i < ligne.nbPoints; ++i) {
      const PtElt& pt = ligne.pt[i];
      if (pt.x - pt.epaisseur / 2 <= x && x <= pt.x + pt.epaisseur / 2) {
        valeur += kNoir;
        break;
      }
    }
    profil[static_cast<size_t>(r)] = valeur;
  }
}

/// Counts the flags met while walking the profile from row `debut` in direction `sens` (+1 down,
/// -1 up). Black rows cut the walk into alternating black and white stretches: a black stretch
/// far enough from the start, of a flag's height and followed by the flag's tail beside the stem,
/// is a flag; evenly spaced flags earn a bonus. A long white stretch ends the walk; when no black
/// had been seen before it, `*vide` is set (this side holds nothing).
LectureCroches CompteCroches(const std::vector<int>& profil, int debut, int sens, float f, bool* vide) {
  const int n = static_cast<int>(profil.size());
  const auto seuilBlanc = static_cast<int>(1.3f * f);
  auto noir = [&](int r) { return profil[static_cast<size_t>(r)] >= kNoir; };
  auto aDeuxTraits = [&](int r) { return !noir(r) && profil[static_cast<size_t>(r)] >= 2; };

  int32_t somme = 0;
  int nbCroches = 0;
  int debutPremiere = 0;
  int ligneNotee = 0;
  bool noirVu = false;
  int longueurNoir = 0;   // the last black stretch
  int longueurBlanc = 0;  // the white stretch before it
  auto resultat = [&](int32_t score) {
    LectureCroches lecture;
    lecture.score = score;
    lecture.nbCroches = nbCroches;
    lecture.ligne = (debutPremiere + ligneNotee) / 2;
    return lecture;
  };

  int r = debut;
  int pas = 0;  // rows read so far
  while (pas < n) {
    const int depart = r;
    const int departPas = pas;
    const bool estNoir = noir(r);
    while (pas < n && noir(r) == estNoir) {
      r += sens;
      ++pas;
    }
    const int longueur = pas - departPas;
    if (estNoir) {
      noirVu = true;
      if (longueur > 1 && static_cast<float>(departPas) >= 1.4f * f) {
        const bool courte = static_cast<float>(longueur) <= f;
        const bool espacee = static_cast<float>(longueurBlanc) >= f / 4;
        int valeur = courte && espacee ? 666 : (courte || espacee ? 333 : 0);
        if (valeur == 666 && static_cast<float>(longueur + longueurBlanc) - f <= f / 3) valeur += 133;
        // The flag's tail: white rows beside the stem that still hold two runs.
        int lignesQueue = 0;
        for (int k = 0; static_cast<float>(k) < f && pas + k < n; ++k) {
          if (aDeuxTraits(r + k * sens)) ++lignesQueue;
        }
        if (lignesQueue >= 2) {
          somme += valeur;
          if (nbCroches == 0) debutPremiere = depart;
          ++nbCroches;
          ligneNotee = r;
        }
      }
      longueurNoir = longueur;
      longueurBlanc = 0;
    } else {
      // Beside a long stem the walk from the head's end meets a long white stretch before the
      // flags at the stem's far end: only a long white stretch after some black ends the walk.
      if (longueur > seuilBlanc && noirVu) {
        return resultat(nbCroches > 0 ? somme * 1000 / (nbCroches * 1000 - 200) : 0);
      }
      if (longueur > seuilBlanc) {
        if (pas >= n) *vide = true;  // this side holds nothing
        longueurBlanc = longueur;
        continue;
      }
      if (pas < n && longueurNoir > 0) {
        int lignesDoubles = 0;
        for (int k = 0, rr = depart; k < longueur; ++k, rr += sens) {
          if (profil[static_cast<size_t>(rr)] >= 2) ++lignesDoubles;
        }
        if (std::abs(static_cast<int>(static_cast<float>(longueur + longueurNoir) - f)) < 3 &&
            static_cast<float>(lignesDoubles) >= f / 4) {
          somme += 200;
        }
      }
      longueurBlanc = longueur;
    }
  }
  return resultat(nbCroches > 0 ? somme / nbCroches : 0);
}

/// The stem: the longest stroke that drifts at most a tenth of its length; the strokes that drift
/// more are put aside one by one.
const LigneVertElt* ChercheTige(GraphElt* graphe) {
  GetNbLigneVertGraphe(graphe);
  for (LigneVertElt* trait = PlusGrandeLigneVertDansForme(graphe); trait != nullptr;
       trait = PlusGrandeLigneVertDansForme(graphe)) {
    const int derive = std::abs(trait->x2 - trait->x1) - 1;
    if (static_cast<float>(derive) <= 0.1f * static_cast<float>(trait->y2 - trait->y1)) return trait;
    trait->actif = 0;
  }
  return nullptr;
}

}  // namespace

int16_t DetermineProbPresenceCrocheMont(GraphElt* graphe, float interligne, Point* pos, int16_t nbCroches) {
  if (pos != nullptr) *pos = Point{};
  if (graphe == nullptr || graphe->actif == 0 || graphe->table == nullptr) return 0;
  // The reading depends on the graphs of the table and the staff space only: the flag kinds after
  // the first take it as it was made.
  auto& lue = graphe->lectureCroches;
  if (lue.etat >= 0 && lue.interligne == interligne) {
    if (lue.etat == 0) return 0;  // no stem
    *pos = lue.pos;
    graphe->actif = 0;
    return lue.nbCroches == nbCroches ? static_cast<int16_t>(lue.score) : 0;
  }
  const float f = interligne;
  GraphElt* fusion = AjouteTousGraphesDansZone(*graphe->table, graphe->bound, false, kTagCroches);
  if (fusion == nullptr) return 0;
  const LigneVertElt* tige = ChercheTige(fusion);
  if (tige == nullptr) {
    LibereGraphe(fusion);
    lue.etat = 0;
    lue.interligne = interligne;
    return 0;
  }

  const int milieu = (tige->x1 + tige->x2) / 2;
  const int derniere = fusion->nbLignes - 1;
  bool videHaut = false;
  bool videBas = false;
  LectureCroches meilleure;
  std::vector<int> profil;
  for (auto d = static_cast<int>(0.25f * f + 1); static_cast<float>(d) < 0.75f * f; ++d) {
    for (const int colonne : {milieu + d, milieu - d}) {
      CalculeProfilColonne(fusion, colonne, profil);
      LectureCroches lecture;
      bool lue = false;
      if (!videHaut) {
        lecture = CompteCroches(profil, 0, 1, f, &videHaut);
        lue = true;
      }
      if (!videBas) {
        const LectureCroches montante = CompteCroches(profil, derniere, -1, f, &videBas);
        if (!lue || montante.score >= lecture.score) lecture = montante;
        lue = true;
      }
      if (!lue) continue;
      if (lecture.score > meilleure.score ||
          (lecture.nbCroches > meilleure.nbCroches && static_cast<float>(lecture.score) > 0.8f * meilleure.score)) {
        meilleure = lecture;
      }
    }
  }

  *pos = Point{static_cast<int16_t>(fusion->bound.top + meilleure.ligne),
               static_cast<int16_t>((fusion->bound.left + fusion->bound.right) / 2)};
  graphe->actif = 0;
  LibereGraphe(fusion);
  lue.etat = 1;
  lue.nbCroches = static_cast<int16_t>(meilleure.nbCroches);
  lue.score = meilleure.score;
  lue.pos = *pos;
  lue.interligne = interligne;
  return meilleure.nbCroches == nbCroches ? static_cast<int16_t>(meilleure.score) : 0;
}
