#include "engine/music/AnalyseSystemes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>

#include "engine/music/GereMesures.h"
#include "engine/records/ListeFichiers.h"
#include "engine/staff/RecherchePortees.h"
#include "toolbox/Alert.h"

namespace {

bool EstTablature(const PorteeScan& portee) { return portee.isTablature != 0 || portee.numGroupe < 0; }

/// One boundary of a staff inside the agreement of its system.
struct Membre {
  int16_t index;  // indexDansGroupe of the staff
  int16_t x;
};
/// Boundaries of the staves of a system that stand for one bar line, sorted by staff index.
using Grappe = std::vector<Membre>;

/// Puts the boundary (index, x) into the clusters kept in order of x.
void InsereMembre(std::vector<Grappe>& grappes, Membre membre, double interligne) {
  for (size_t g = 0; g < grappes.size(); ++g) {
    Grappe& grappe = grappes[g];
    size_t proche = 0;
    int ecart = std::abs(grappe[0].index - membre.index);
    for (size_t m = 1; m < grappe.size(); ++m) {
      const int e = std::abs(grappe[m].index - membre.index);
      if (e < ecart) {
        ecart = e;
        proche = m;
      }
    }
    const Membre& voisin = grappe[proche];
    if (ecart > 0 && std::abs(membre.x - voisin.x) < ecart * kToleranceCoherenceMesures * interligne) {
      const size_t position = voisin.index < membre.index ? proche + 1 : proche;
      grappe.insert(grappe.begin() + static_cast<ptrdiff_t>(position), membre);
      return;
    }
    if (membre.x < voisin.x) {
      grappes.insert(grappes.begin() + static_cast<ptrdiff_t>(g), Grappe{membre});
      return;
    }
  }
  grappes.push_back(Grappe{membre});
}

std::vector<int16_t> XPremiersMembres(const std::vector<Grappe>& grappes, size_t sauf) {
  std::vector<int16_t> xs;
  for (size_t g = 0; g < grappes.size(); ++g) {
    if (g != sauf) xs.push_back(grappes[g].front().x);
  }
  return xs;
}

/// Gives every staff index of `indexes` (sorted) that the cluster lacks the x of the member before
/// it, or of the first member for the indexes before that one.
void CompleteGrappe(Grappe& grappe, const std::vector<int16_t>& indexes) {
  Grappe complete;
  size_t m = 0;
  for (int16_t index : indexes) {
    while (m < grappe.size() && grappe[m].index < index) complete.push_back(grappe[m++]);
    if (m < grappe.size() && grappe[m].index == index) {
      complete.push_back(grappe[m++]);
    } else {
      const int16_t x = complete.empty() ? grappe.front().x : complete.back().x;
      complete.push_back(Membre{index, x});
    }
  }
  while (m < grappe.size()) complete.push_back(grappe[m++]);
  grappe = std::move(complete);
}

bool DansGrappes(const std::vector<Grappe>& grappes, int16_t index, int16_t x) {
  for (const Grappe& grappe : grappes) {
    for (const Membre& membre : grappe) {
      if (membre.index == index && membre.x == x) return true;
    }
  }
  return false;
}

/// Makes the boundaries of the staves `portees` (the non-tablature staves of one system) agree.
void AccordeSysteme(PorteeScan* tab, const std::vector<int16_t>& portees) {
  const size_t n = portees.size();
  std::vector<int16_t> indexes;
  std::vector<Grappe> grappes;
  for (int16_t s : portees) {
    const PorteeScan& portee = tab[s];
    indexes.push_back(portee.indexDansGroupe);
    const MesureScan* mesures = TabMesures(portee);
    for (int16_t m = 0; m < portee.nbMesures; ++m) {
      InsereMembre(grappes, Membre{portee.indexDansGroupe, mesures[m].x}, portee.interligne);
    }
  }
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  // Staves whose clef was not read: their first measure opens at the line that begins the system,
  // left of where the music of the others begins.
  std::vector<int16_t> sansCle;
  for (int16_t s : portees) {
    if (tab[s].clef.limiteDroite <= 0) sansCle.push_back(tab[s].indexDansGroupe);
  }

  // Set once the first cluster went: the one after it is the system's opening, kept whole.
  bool premiereSupprimee = false;
  // Where the music of each staff begins, after its clef, key and time signature.
  std::vector<Membre> ouvertures;
  for (int16_t s : portees) {
    if (tab[s].clef.limiteDroite > 0) ouvertures.push_back(Membre{tab[s].indexDansGroupe, tab[s].clef.limiteDroite});
  }
  auto estOuverture = [&](const Membre& membre) {
    return std::any_of(ouvertures.begin(), ouvertures.end(),
                       [&](const Membre& o) { return o.index == membre.index && o.x == membre.x; });
  };
  // The signatures of a system stand in one column and its music begins after them on every staff.
  // A first cluster made only of the openings of some staves, before the openings of the others,
  // is the music start of staves whose signature was read short (a time signature missed): the
  // system's music begins at the later openings, and the earlier ones are no bar line.
  if (grappes.size() >= 2 && n > 1 && grappes[0].size() < n &&
      std::all_of(grappes[0].begin(), grappes[0].end(), estOuverture) &&
      std::any_of(grappes[1].begin(), grappes[1].end(), estOuverture)) {
    grappes.erase(grappes.begin());
    premiereSupprimee = true;
  }

  for (size_t g = 0; g < grappes.size();) {
    if (grappes[g].size() >= n) {
      ++g;
      continue;
    }
    // The first boundary of one staff alone, a staff without a clef, is its opening line: no bar
    // line of the system.
    if (g == 0 && grappes[g].size() == 1 && n > 1 &&
        std::find(sansCle.begin(), sansCle.end(), grappes[g].front().index) != sansCle.end()) {
      premiereSupprimee = true;
      grappes.erase(grappes.begin());
      continue;
    }
    if (grappes[g].size() == 1 && n > 1 && !(g == 0 && premiereSupprimee)) {
      const double avec = IrregulariteGroupes(XPremiersMembres(grappes, grappes.size()));
      const double sans = IrregulariteGroupes(XPremiersMembres(grappes, g));
      if (sans < avec) {
        if (g == 0) premiereSupprimee = true;
        grappes.erase(grappes.begin() + static_cast<ptrdiff_t>(g));
        continue;
      }
    }
    CompleteGrappe(grappes[g], indexes);
    ++g;
  }

  for (int16_t s : portees) {
    PorteeScan& portee = tab[s];
    const int16_t index = portee.indexDansGroupe;
    for (bool retire = true; retire;) {
      retire = false;
      const MesureScan* mesures = TabMesures(portee);
      for (int16_t m = 0; m + 1 < portee.nbMesures; ++m) {
        if (!DansGrappes(grappes, index, mesures[m].x)) {
          SupprimeMesureElt(portee, m);
          retire = true;
          break;
        }
      }
    }
    // The last boundary is the end of the staff's own lines: a cluster member near it or
    // beyond it (another staff's end) would only make a sliver of a measure.
    const double finPortee = portee.nbMesures > 0
                                 ? TabMesures(portee)[portee.nbMesures - 1].x - kToleranceCoherenceMesures * portee.interligne
                                 : 32767.0;
    for (const Grappe& grappe : grappes) {
      for (const Membre& membre : grappe) {
        if (membre.index != index || membre.x > finPortee) continue;
        const MesureScan* mesures = TabMesures(portee);
        bool present = false;
        for (int16_t m = 0; m < portee.nbMesures && !present; ++m) present = mesures[m].x == membre.x;
        if (present) continue;
        const int16_t ajout = AjouteMesureElt(portee);
        if (ajout < 0) continue;
        TabMesures(portee)[ajout].x = membre.x;
        TrieLesMesures(portee);
      }
    }
  }
}

/// Left end of the lines of staff `s`. A staff between two that both begin well left of its lines
/// lies inside their system, whose line it cannot begin after: its lines lost their faint left
/// end, and the nearer of its neighbours' left ends stands for it.
int GaucheLignes(const PageScan& page, int16_t s) {
  const PorteeScan* tab = TabPortees(page);
  const int gauche = tab[s].airePortee.left;
  if (s > 0 && s + 1 < page.nbPortees) {
    const int proche = std::max(tab[s - 1].airePortee.left, tab[s + 1].airePortee.left);
    if (gauche > proche + kLargeurMargeGauche * page.interligneMoyenne) return proche;
  }
  return gauche;
}

/// A staff whose clef was not read (a speck on it, a faint scan) takes the clef of the staff of the
/// same index in the nearest other system that read one: every system repeats the clefs of the
/// staves it shares with the others. The key signature is looked for right of the clef only, so a
/// staff without a clef read none: it takes that staff's key as well.
void CompleteClesManquantes(PageScan& page) {
  PorteeScan* tab = TabPortees(page);
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    CleScan& cle = tab[s].clef;
    if (EstTablature(tab[s]) || cle.typeCle != TYPE_CLE_INCONNU) continue;
    int16_t source = -1;
    for (int16_t t = 0; t < page.nbPortees; ++t) {
      const PorteeScan& autre = tab[t];
      if (EstTablature(autre) || autre.numGroupe == tab[s].numGroupe ||
          autre.indexDansGroupe != tab[s].indexDansGroupe || autre.clef.typeCle == TYPE_CLE_INCONNU) {
        continue;
      }
      if (source < 0 || std::abs(t - s) < std::abs(source - s)) source = t;
    }
    if (source < 0) continue;
    const CleScan& modele = tab[source].clef;
    cle.typeCle = modele.typeCle;
    cle.car = modele.car;
    if (cle.nbDieses == 0 && cle.nbBemols == 0 && cle.nbBecarres == 0) {
      cle.nbDieses = modele.nbDieses;
      cle.nbBemols = modele.nbBemols;
      cle.nbBecarres = modele.nbBecarres;
      std::copy(std::begin(modele.tabAltCle), std::end(modele.tabAltCle), std::begin(cle.tabAltCle));
    }
  }
}

}  // namespace

int GaucheSysteme(const PageScan& page, int16_t s) {
  const int gauche = GaucheLignes(page, s);
  // The nearest of the neighbours' left ends (a staff at either end of the page has one).
  int voisine = -1;
  if (s > 0) voisine = GaucheLignes(page, static_cast<int16_t>(s - 1));
  if (s + 1 < page.nbPortees) {
    const int suivante = GaucheLignes(page, static_cast<int16_t>(s + 1));
    voisine = voisine < 0 ? suivante : std::min(voisine, suivante);
  }
  return std::max(gauche, voisine);
}

std::vector<int32_t> ProfilMargeGauche(PageScan& page, const VueImage& image) {
  std::vector<int32_t> profil(static_cast<size_t>(std::max<int>(image.hauteur, 0)), 0);
  const double im = page.interligneMoyenne;
  int basPrecedent = 0;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    const Rect aire = CalculeAireOffscreenPortee(page, s);
    const int gauche = GaucheSysteme(page, s);
    const int x0 = std::max(0, static_cast<int>(gauche - kLargeurMargeGauche * im));
    const int x1 = std::min<int>(image.largeur, static_cast<int>(gauche + kLargeurMargeGauche * im));
    // Every row between two staves is measured: the rows between one staff's area and the next
    // one's (a wide gap holding lyrics) belong to the band that joins them.
    const int y0 = s == 0 ? std::max<int>(aire.top, 0) : basPrecedent;
    const int y1 = std::min<int>(aire.bottom, image.hauteur);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* ligne = image.Ligne(y);
      int32_t noirs = 0;
      for (int x = x0; x < x1; ++x) noirs += ligne[x] == idxCouleurNoir;
      profil[static_cast<size_t>(y)] += noirs;
    }
    basPrecedent = aire.bottom;
  }
  return profil;
}

int CalculeConnexionPortees(const PageScan& page, const std::vector<int32_t>& profil, int16_t s) {
  if (s < 0 || s + 1 >= page.nbPortees) return 0;
  const PorteeScan* tab = TabPortees(page);
  const int y0 = tab[s].yDerniereLigne;
  const int y1 = tab[s + 1].yPremiereLigne;
  const int d = y1 - y0;
  if (d <= 0) return 0;
  int c = 0;
  int64_t t = 0;
  for (int y = y0; y < y1; ++y) {
    if (y < 0 || static_cast<size_t>(y) >= profil.size()) continue;
    if (profil[static_cast<size_t>(y)] != 0) ++c;
    t += profil[static_cast<size_t>(y)];
  }
  if (static_cast<double>(c) / d <= kRatioConnexionPortees) return 0;
  return static_cast<double>(t) / d > page.interligneMoyenne ? 2 : 1;
}

bool AnalyseSystemes(PageScan& page, const VueImage& image) {
  std::vector<int32_t> profil;
  try {
    profil = ProfilMargeGauche(page, image);
  } catch (const std::bad_alloc&) {
    page.nbGroupesPortees = 1;
    return false;
  }
  PorteeScan* tab = TabPortees(page);
  page.nbPorteesReelles = 1;
  int16_t groupe = 0;
  int16_t k = 0;
  bool nouveauGroupe = false;
  bool dejaUnGroupe = false;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    PorteeScan& portee = tab[s];
    portee.accolade = 0;
    if (portee.isTablature) {
      portee.numGroupe = portee.indexDansGroupe = -1;
    } else {
      if (nouveauGroupe) {
        ++groupe;
        k = 0;
        nouveauGroupe = false;
      }
      portee.numGroupe = groupe;
      portee.indexDansGroupe = k++;
      dejaUnGroupe = true;
      // Every staff of a system counts, the one that closes it as well.
      page.nbPorteesReelles = std::max(page.nbPorteesReelles, k);
    }
    if (s + 1 >= page.nbPortees) break;
    const int connexion = CalculeConnexionPortees(page, profil, s);
    if (connexion == 0) {
      nouveauGroupe = dejaUnGroupe;
    } else if (connexion == 2 && !portee.isTablature) {
      portee.accolade = 1;
    }
  }
  page.nbGroupesPortees = static_cast<int16_t>(groupe + 1);

  // Smaller systems take staff indexes of their own after those of the fullest system; every
  // smaller system starts again at the same index, so that systems that drop the same staves
  // share their indexes.
  const int16_t plein = page.nbPorteesReelles;
  for (int16_t g = 0; g < page.nbGroupesPortees; ++g) {
    int16_t taille = 0;
    for (int16_t s = 0; s < page.nbPortees; ++s) taille += tab[s].numGroupe == g;
    if (taille == 0 || taille >= plein) continue;
    int16_t n = plein;
    for (int16_t s = 0; s < page.nbPortees; ++s) {
      if (tab[s].numGroupe == g) tab[s].indexDansGroupe = n++;
    }
    page.nbPorteesReelles = std::max(page.nbPorteesReelles, n);
  }

  // Indentation of the first system against the second.
  int16_t premiere = -1;
  int16_t seconde = -1;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    if (tab[s].numGroupe == 0 && premiere < 0) premiere = s;
    if (tab[s].numGroupe == 1 && seconde < 0) seconde = s;
  }
  if (premiere >= 0 && seconde >= 0 && page.interligneMoyenne > 0.0f) {
    page.retraitPremierGroupe =
        static_cast<float>((tab[premiere].clef.posCle.h - tab[seconde].clef.posCle.h) / page.interligneMoyenne);
  }
  CompleteClesManquantes(page);
  return true;
}

bool DoAnalyseSystemes() {
  if (listeFichiers.offscreenGeneral == nullptr) {
    Alerte("DoAnalyseSystemes:no offscreen");
    return false;
  }
  return AnalyseSystemes(pageScan, VueOffscreen(listeFichiers.offscreenGeneral));
}

double IrregulariteGroupes(const std::vector<int16_t>& xs) {
  if (xs.size() < 2) return kIrregulariteSansEcart;
  if (xs.size() == 2) return kIrregulariteUnEcart;
  const size_t nb = xs.size() - 1;
  double moyenne = 0.0;
  for (size_t g = 0; g < nb; ++g) moyenne += xs[g + 1] - xs[g];
  moyenne /= static_cast<double>(nb);
  double deviation = 0.0;
  for (size_t g = 0; g < nb; ++g) deviation += std::fabs(xs[g + 1] - xs[g] - moyenne);
  return deviation / static_cast<double>(nb);
}

bool TraiteCoherenceGroupes(PageScan& page) {
  PorteeScan* tab = TabPortees(page);
  if (tab == nullptr) return true;
  int16_t compte = 0;
  for (int16_t g = 0; g < page.nbGroupesPortees; ++g) {
    std::vector<int16_t> portees;
    for (int16_t s = 0; s < page.nbPortees; ++s) {
      if (tab[s].numGroupe == g && !EstTablature(tab[s])) portees.push_back(s);
    }
    if (portees.empty()) continue;
    AccordeSysteme(tab, portees);
    for (int16_t s : portees) tab[s].numMesureJouee = compte;
    compte = static_cast<int16_t>(compte + std::max(tab[portees.back()].nbMesures - 1, 0));
  }
  return true;
}

bool TraiteCoherenceGroupes() { return TraiteCoherenceGroupes(pageScan); }

bool CalculeHauteurPortee(const PageScan& page, int16_t indexDansGroupe, float* hauteur, float* ligneBase) {
  const PorteeScan* tab = TabPortees(page);
  const double im = page.interligneMoyenne;
  if (tab == nullptr || im <= 0.0) return false;
  int nb = 0;
  int64_t sommeHauteur = 0;
  int64_t sommeBase = 0;
  for (int16_t s = 0; s < page.nbPortees; ++s) {
    if (tab[s].indexDansGroupe != indexDansGroupe) continue;
    const int haut = s > 0 ? (tab[s - 1].yDerniereLigne + tab[s].yPremiereLigne) / 2
                           : static_cast<int>(tab[s].yPremiereLigne - kMargeHauteurPortee * im);
    const int16_t u = (tab[s].haveTablature && s + 1 < page.nbPortees) ? static_cast<int16_t>(s + 1) : s;
    const int bas = u + 1 < page.nbPortees ? (tab[u].yDerniereLigne + tab[u + 1].yPremiereLigne) / 2
                                           : static_cast<int>(tab[u].yDerniereLigne + kMargeHauteurPortee * im);
    sommeHauteur += bas - haut;
    sommeBase += tab[s].yDerniereLigne - haut;
    ++nb;
  }
  if (nb == 0) return false;
  *hauteur = static_cast<float>(static_cast<double>(sommeHauteur) / (nb * im));
  *ligneBase = static_cast<float>(static_cast<double>(sommeBase) / (nb * im));
  return true;
}
