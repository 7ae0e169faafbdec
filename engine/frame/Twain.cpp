#include "engine/frame/Twain.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sane/sane.h>
#include <sane/saneopts.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/storage/Messages.h"
#include "engine/storage/Path.h"
#include "engine/storage/Preferences.h"
#include "toolbox/Alert.h"
#include "toolbox/BmpWriter.h"
#include "toolbox/FichierSur.h"
#include "toolbox/Folders.h"

int16_t resolution = -1;

int16_t GetScannedPageResolution() { return resolution; }

namespace {

ReglagesTwain reglagesCourants;
std::string sourceChoisie;

/// Largest image accepted from a device, all frames together.
constexpr size_t kTailleMaxImage = size_t{1} << 30;
/// Bytes asked of each sane_read.
constexpr SANE_Int kTailleLecture = 64 * 1024;

// ---- Texts ----

struct TexteCondition {
  int16_t condition;
  const char* texte;
};

constexpr TexteCondition kTextesConditions[] = {
    {TWCC_BUMMER, "Twain error :  Failure due to unknown causes"},
    {TWCC_LOWMEMORY, "Twain error : Not enough memory to perform operation"},
    {TWCC_NODS, "Twain error :No Data Source"},
    {TWCC_MAXCONNECTIONS, "Twain error : DS is connected to max possible apps"},
    {TWCC_OPERATIONERROR, "Twain error : DS or DSM reported error, app shouldn't"},
    {TWCC_BADCAP, "Twain error : Source does not support setting this cap"},
    {TWCC_BADPROTOCOL, "Twain error:Source doesn't support file transfer"},
    {TWCC_BADVALUE, "Twain error:Source cannot comply with one of the settings"},
    {TWCC_SEQERROR, "Twain error:Operation invoked in invalid"},
    {TWCC_BADDEST, "Twain error: No such Source in-session"},
};

/// The alert of a failed step: the condition's text and the SANE function.
void AlerteCondition(int16_t condition, const char* operation) {
  TwainDebug("%s failed: condition %d", operation, condition);
  Alerte("%s\r[%s]", TexteConditionTwain(condition).c_str(), operation);
}

/// The alert of a failed SANE call; a cancelled scan is no error and shows nothing.
void AlerteStatut(SANE_Status statut, const char* operation) {
  TwainDebug("%s: %s", operation, sane_strstatus(statut));
  if (statut == SANE_STATUS_CANCELLED) return;
  Alerte("%s\r[%s]", TexteErreurSane(statut).c_str(), operation);
}

// ---- Library and device sessions ----

/// sane_init for its lifetime.
class SessionSane {
 public:
  SessionSane() {
    statut_ = sane_init(&version_, nullptr);
    TwainDebug("sane_init: %s, version %d.%d.%d", sane_strstatus(statut_), SANE_VERSION_MAJOR(version_),
               SANE_VERSION_MINOR(version_), SANE_VERSION_BUILD(version_));
  }
  ~SessionSane() {
    if (statut_ != SANE_STATUS_GOOD) return;
    sane_exit();
    TwainDebug("sane_exit");
  }
  SessionSane(const SessionSane&) = delete;
  SessionSane& operator=(const SessionSane&) = delete;
  bool ouverte() const { return statut_ == SANE_STATUS_GOOD; }
  SANE_Status statut() const { return statut_; }
  SANE_Int version() const { return version_; }

 private:
  SANE_Status statut_ = SANE_STATUS_INVAL;
  SANE_Int version_ = 0;
};

/// An open device; a scan still running is cancelled and the device closed at the end.
class AppareilSane {
 public:
  explicit AppareilSane(const std::string& nom) : nom_(nom) {
    statut_ = sane_open(nom.c_str(), &handle_);
    TwainDebug("sane_open %s: %s", nom.c_str(), sane_strstatus(statut_));
    if (statut_ != SANE_STATUS_GOOD) handle_ = nullptr;
  }
  ~AppareilSane() {
    if (handle_ == nullptr) return;
    if (demarre_) {
      sane_cancel(handle_);
      TwainDebug("sane_cancel");
    }
    sane_close(handle_);
    TwainDebug("sane_close %s", nom_.c_str());
  }
  AppareilSane(const AppareilSane&) = delete;
  AppareilSane& operator=(const AppareilSane&) = delete;
  SANE_Handle handle() const { return handle_; }
  SANE_Status statut() const { return statut_; }
  void FixeDemarre() { demarre_ = true; }

 private:
  std::string nom_;
  SANE_Handle handle_ = nullptr;
  SANE_Status statut_ = SANE_STATUS_INVAL;
  bool demarre_ = false;
};

/// The alert of a device that does not open: an unknown name is no device at all.
void AlerteOuverture(SANE_Status statut) {
  if (statut == SANE_STATUS_INVAL) {
    AlerteCondition(TWCC_NODS, "sane_open");
  } else {
    AlerteStatut(statut, "sane_open");
  }
}

/// The device of an acquisition: the chosen one, $SANE_DEFAULT_DEVICE, or the first found.
/// "" after the alert when there is none.
std::string AppareilParDefaut() {
  if (!sourceChoisie.empty()) return sourceChoisie;
  const std::string environnement = EnvironmentValue("SANE_DEFAULT_DEVICE");
  if (!environnement.empty()) return environnement;
  const SANE_Device** liste = nullptr;
  const SANE_Status statut = sane_get_devices(&liste, SANE_FALSE);
  if (statut != SANE_STATUS_GOOD) {
    AlerteStatut(statut, "sane_get_devices");
    return {};
  }
  if (liste == nullptr || liste[0] == nullptr) {
    AlerteCondition(TWCC_NODS, "sane_get_devices");
    return {};
  }
  return liste[0]->name;
}

// ---- Options ----

/// Index of the option named `nom`, with its descriptor; 0 when the device has none.
SANE_Int TrouveOption(SANE_Handle handle, const char* nom, const SANE_Option_Descriptor** descripteur) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (d == nullptr) return 0;
    if (d->name != nullptr && std::strcmp(d->name, nom) == 0) {
      *descripteur = d;
      return i;
    }
  }
}

bool OptionReglable(const SANE_Option_Descriptor* d) {
  return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
}

/// The text of a string-list option that equals `texte` (letter case aside); null when none does.
const char* ChoixListe(const SANE_Option_Descriptor* d, const char* texte) {
  if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return nullptr;
  for (const SANE_String_Const* choix = d->constraint.string_list; *choix != nullptr; ++choix) {
    if (strcasecmp(*choix, texte) == 0) return *choix;
  }
  return nullptr;
}

/// True when a number option accepts `valeur` (word list or range; no constraint accepts all).
bool AccepteNombre(const SANE_Option_Descriptor* d, SANE_Word valeur) {
  if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    const SANE_Word* liste = d->constraint.word_list;
    return std::find(liste + 1, liste + 1 + liste[0], valeur) != liste + 1 + liste[0];
  }
  if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    return valeur >= d->constraint.range->min && valeur <= d->constraint.range->max;
  }
  return true;
}

/// Sets option `nom` from its text `valeur`. \return false after the alert.
bool FixeOption(SANE_Handle handle, const std::string& nom, const std::string& valeur) {
  const SANE_Option_Descriptor* d = nullptr;
  const SANE_Int index = TrouveOption(handle, nom.c_str(), &d);
  const std::string operation = "sane_control_option " + nom;
  if (index == 0 || !OptionReglable(d)) {
    AlerteCondition(TWCC_BADCAP, operation.c_str());
    return false;
  }
  std::vector<SANE_Word> mots(std::max<size_t>(1, static_cast<size_t>(d->size) / sizeof(SANE_Word)));
  std::string texte;
  void* donnee = mots.data();
  bool lu = true;
  char* fin = nullptr;
  errno = 0;
  switch (d->type) {
    case SANE_TYPE_BOOL:
      if (valeur == "yes" || valeur == "1" || valeur == "true") mots[0] = SANE_TRUE;
      else if (valeur == "no" || valeur == "0" || valeur == "false") mots[0] = SANE_FALSE;
      else lu = false;
      break;
    case SANE_TYPE_INT: {
      const long nombre = std::strtol(valeur.c_str(), &fin, 10);
      lu = fin != valeur.c_str() && *fin == '\0' && errno == 0 && nombre >= std::numeric_limits<SANE_Word>::min() &&
           nombre <= std::numeric_limits<SANE_Word>::max();
      std::fill(mots.begin(), mots.end(), static_cast<SANE_Word>(nombre));
      break;
    }
    case SANE_TYPE_FIXED: {
      const double nombre = std::strtod(valeur.c_str(), &fin);
      lu = fin != valeur.c_str() && *fin == '\0' && errno == 0 && nombre > -32768.0 && nombre < 32768.0;
      if (lu) std::fill(mots.begin(), mots.end(), SANE_FIX(nombre));
      break;
    }
    case SANE_TYPE_STRING: {
      const char* choix = ChoixListe(d, valeur.c_str());
      texte = choix != nullptr ? choix : valeur;
      lu = texte.size() < static_cast<size_t>(d->size);
      texte.resize(static_cast<size_t>(d->size), '\0');
      donnee = texte.data();
      break;
    }
    case SANE_TYPE_BUTTON:
      donnee = nullptr;
      break;
    default:
      lu = false;
      break;
  }
  if (!lu) {
    AlerteCondition(TWCC_BADVALUE, operation.c_str());
    return false;
  }
  SANE_Int info = 0;
  const SANE_Status statut = sane_control_option(handle, index, SANE_ACTION_SET_VALUE, donnee, &info);
  TwainDebug("%s = %s: %s", operation.c_str(), valeur.c_str(), sane_strstatus(statut));
  if (statut != SANE_STATUS_GOOD) {
    AlerteStatut(statut, operation.c_str());
    return false;
  }
  return true;
}

/// Sets the colour mode: the device's mode for it, and the sample depth (line art on a device
/// without a line-art mode is grey at 1 bit). \return false after the alert.
bool FixeMode(SANE_Handle handle, ModeTwain mode) {
  if (mode == MODE_TWAIN_DEFAUT) return true;
  if (mode < MODE_TWAIN_TRAIT || mode > MODE_TWAIN_COULEUR) {
    AlerteCondition(TWCC_BADVALUE, "sane_control_option " SANE_NAME_SCAN_MODE);
    return false;
  }
  const SANE_Option_Descriptor* d = nullptr;
  if (TrouveOption(handle, SANE_NAME_SCAN_MODE, &d) == 0 || !OptionReglable(d)) {
    AlerteCondition(TWCC_BADCAP, "sane_control_option " SANE_NAME_SCAN_MODE);
    return false;
  }
  static const std::vector<const char*> kNomsModes[] = {
      {},
      {SANE_VALUE_SCAN_MODE_LINEART, "Binary"},
      {SANE_VALUE_SCAN_MODE_GRAY, "Grayscale", "Grey"},
      {SANE_VALUE_SCAN_MODE_COLOR, "RGB"},
  };
  const char* choix = nullptr;
  for (const char* nom : kNomsModes[mode]) {
    if ((choix = ChoixListe(d, nom)) != nullptr) break;
  }
  SANE_Word profondeur = mode == MODE_TWAIN_TRAIT ? 1 : 8;
  if (choix == nullptr && mode == MODE_TWAIN_TRAIT) choix = ChoixListe(d, SANE_VALUE_SCAN_MODE_GRAY);
  else if (mode == MODE_TWAIN_TRAIT) profondeur = 0;  // a line-art mode sets its own depth
  if (choix == nullptr) {
    AlerteCondition(TWCC_BADVALUE, "sane_control_option " SANE_NAME_SCAN_MODE);
    return false;
  }
  if (!FixeOption(handle, SANE_NAME_SCAN_MODE, choix)) return false;
  if (profondeur == 0) return true;
  const SANE_Option_Descriptor* p = nullptr;
  if (TrouveOption(handle, SANE_NAME_BIT_DEPTH, &p) == 0 || !OptionReglable(p) || p->type != SANE_TYPE_INT) {
    if (mode != MODE_TWAIN_TRAIT) return true;  // the mode decides the depth
    AlerteCondition(TWCC_BADVALUE, "sane_control_option " SANE_NAME_BIT_DEPTH);
    return false;
  }
  if (!AccepteNombre(p, profondeur)) {
    if (mode != MODE_TWAIN_TRAIT) return true;
    AlerteCondition(TWCC_BADVALUE, "sane_control_option " SANE_NAME_BIT_DEPTH);
    return false;
  }
  return FixeOption(handle, SANE_NAME_BIT_DEPTH, std::to_string(profondeur));
}

/// The resolution option ("resolution", else "x-resolution"); 0 when the device has none.
SANE_Int OptionResolution(SANE_Handle handle, const SANE_Option_Descriptor** d) {
  const SANE_Int index = TrouveOption(handle, SANE_NAME_SCAN_RESOLUTION, d);
  return index != 0 ? index : TrouveOption(handle, SANE_NAME_SCAN_X_RESOLUTION, d);
}

/// The device's resolution in whole dots per inch; -1 when it has none.
int16_t LitResolution(SANE_Handle handle) {
  const SANE_Option_Descriptor* d = nullptr;
  const SANE_Int index = OptionResolution(handle, &d);
  if (index == 0 || !SANE_OPTION_IS_ACTIVE(d->cap) || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)) {
    return -1;
  }
  std::vector<SANE_Word> mots(std::max<size_t>(1, static_cast<size_t>(d->size) / sizeof(SANE_Word)));
  if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, mots.data(), nullptr) != SANE_STATUS_GOOD) return -1;
  const double valeur = d->type == SANE_TYPE_FIXED ? SANE_UNFIX(mots[0]) : mots[0];
  if (valeur <= 0) return -1;
  return static_cast<int16_t>(std::min<double>(valeur, std::numeric_limits<int16_t>::max()));
}

// ---- Frames and the BMP file ----

struct Trame {
  SANE_Parameters parametres{};
  int32_t lignes = 0;
  std::vector<uint8_t> octets;
};

/// Reads the frame the device has started into `trame`. \return the status that ended it
/// (SANE_STATUS_EOF when the frame is complete).
SANE_Status LitTrame(SANE_Handle handle, Trame& trame, size_t& total) {
  std::vector<uint8_t> tampon(kTailleLecture);
  long appels = 0;
  for (;;) {
    if (reglagesCourants.interrompt && reglagesCourants.interrompt()) {
      TwainDebug("sane_read: cancelled by the user after %zu bytes", trame.octets.size());
      return SANE_STATUS_CANCELLED;
    }
    SANE_Int lu = 0;
    const SANE_Status statut = sane_read(handle, tampon.data(), kTailleLecture, &lu);
    ++appels;
    if (statut != SANE_STATUS_GOOD) {
      TwainDebug("sane_read: %s after %ld calls, %zu bytes", sane_strstatus(statut), appels, trame.octets.size());
      return statut;
    }
    if (lu < 0 || lu > kTailleLecture) return SANE_STATUS_IO_ERROR;
    total += static_cast<size_t>(lu);
    if (total > kTailleMaxImage) return SANE_STATUS_NO_MEM;
    trame.octets.insert(trame.octets.end(), tampon.begin(), tampon.begin() + lu);
  }
}

/// Sample `x` of `canal` (of `canaux`) in a row of a frame, as 8 bits (1-bit samples give 0 or 255).
uint8_t Echantillon(const uint8_t* ligne, int32_t x, int canal, int canaux, int profondeur) {
  const size_t n = static_cast<size_t>(x) * static_cast<size_t>(canaux) + static_cast<size_t>(canal);
  if (profondeur == 1) return (ligne[n / 8] >> (7 - n % 8)) & 1 ? 255 : 0;
  if (profondeur == 16) {
    uint16_t mot = 0;
    std::memcpy(&mot, ligne + 2 * n, 2);
    return static_cast<uint8_t>(mot >> 8);
  }
  return ligne[n];
}

/// The BMP headers of a `largeur` x `hauteur` image of `bits` per pixel at `dpi`, with its colour
/// table; `octetsLigne` receives the stored row length.
std::string EnteteBmp(int32_t largeur, int32_t hauteur, int bits, int16_t dpi, uint32_t& octetsLigne) {
  octetsLigne = (static_cast<uint32_t>(largeur) * static_cast<uint32_t>(bits) + 31) / 32 * 4;
  const uint32_t couleurs = bits == 24 ? 0 : (1u << bits);
  const uint32_t debut = 14 + 40 + couleurs * 4;
  const uint32_t taille = octetsLigne * static_cast<uint32_t>(hauteur);
  const uint32_t pointsParMetre = dpi > 0 ? static_cast<uint32_t>((dpi * 10000 + 127) / 254) : 2835;
  std::string entete;
  entete += "BM";
  AppendLittleEndian32(entete, debut + taille);
  AppendLittleEndian32(entete, 0);
  AppendLittleEndian32(entete, debut);
  AppendLittleEndian32(entete, 40);
  AppendLittleEndian32(entete, static_cast<uint32_t>(largeur));
  AppendLittleEndian32(entete, static_cast<uint32_t>(hauteur));
  AppendLittleEndian16(entete, 1);
  AppendLittleEndian16(entete, static_cast<uint32_t>(bits));
  AppendLittleEndian32(entete, 0);  // no compression
  AppendLittleEndian32(entete, taille);
  AppendLittleEndian32(entete, pointsParMetre);
  AppendLittleEndian32(entete, pointsParMetre);
  AppendLittleEndian32(entete, couleurs);
  AppendLittleEndian32(entete, 0);
  // Line art: a set bit is ink, so entry 0 is white and entry 1 black. Grey: level = index.
  for (uint32_t i = 0; i < couleurs; ++i) {
    const uint8_t niveau = bits == 1 ? static_cast<uint8_t>(i == 0 ? 255 : 0) : static_cast<uint8_t>(i);
    entete.append(3, static_cast<char>(niveau));
    entete.push_back('\0');
  }
  return entete;
}

/// Writes the frames as one BMP file. \return false after the alert.
bool EcritImageBmp(const char* nom, const std::vector<Trame>& trames, int bits, int16_t dpi) {
  const SANE_Parameters& p = trames.front().parametres;
  const int32_t largeur = p.pixels_per_line;
  int32_t hauteur = trames.front().lignes;
  for (const Trame& trame : trames) hauteur = std::min(hauteur, trame.lignes);
  uint32_t octetsLigne = 0;
  const std::string entete = EnteteBmp(largeur, hauteur, bits, dpi, octetsLigne);
  FichierSur fichier;
  bool ecrit = fichier.Ouvre(nom) && fichier.Ecrit(entete.data(), entete.size());
  std::string ligneBmp(octetsLigne, '\0');
  const bool troisTrames = trames.size() == 3;
  for (int32_t y = hauteur - 1; ecrit && y >= 0; --y) {
    std::fill(ligneBmp.begin(), ligneBmp.end(), '\0');
    if (bits == 1) {
      // Line art: SANE's bits (1 = black, first pixel in the high bit) are BMP's with this table.
      const uint8_t* ligne = trames.front().octets.data() + static_cast<size_t>(y) * p.bytes_per_line;
      std::memcpy(ligneBmp.data(), ligne, (static_cast<size_t>(largeur) + 7) / 8);
    } else if (bits == 8) {
      const uint8_t* ligne = trames.front().octets.data() + static_cast<size_t>(y) * p.bytes_per_line;
      for (int32_t x = 0; x < largeur; ++x) ligneBmp[x] = static_cast<char>(Echantillon(ligne, x, 0, 1, p.depth));
    } else {
      // BMP stores blue, green, red.
      for (int canal = 0; canal < 3; ++canal) {
        const Trame& trame = troisTrames ? trames[canal] : trames.front();
        const uint8_t* ligne = trame.octets.data() + static_cast<size_t>(y) * trame.parametres.bytes_per_line;
        for (int32_t x = 0; x < largeur; ++x) {
          ligneBmp[3 * static_cast<size_t>(x) + 2 - canal] = static_cast<char>(
              Echantillon(ligne, x, troisTrames ? 0 : canal, troisTrames ? 1 : 3, trame.parametres.depth));
        }
      }
    }
    ecrit = fichier.Ecrit(ligneBmp.data(), ligneBmp.size());
  }
  if (ecrit && fichier.Valide()) {
    TwainDebug("BMP %s written: %d x %d, %d bits per pixel", nom, largeur, hauteur, bits);
    return true;
  }
  TwainDebug("BMP %s not written: %s", nom, fichier.Raison().c_str());
  Alerte("%s", fichier.Raison().empty() ? FormatMessage(TexteMessage(MSG_ECRITURE_FICHIER), nom).c_str()
                                        : fichier.Raison().c_str());
  return false;
}

/// True when the parameters of a frame describe an image this module can store.
bool ParametresLisibles(const SANE_Parameters& p) {
  if (p.pixels_per_line <= 0 || p.pixels_per_line > std::numeric_limits<int16_t>::max()) return false;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
  const int canaux = p.format == SANE_FRAME_RGB ? 3 : 1;
  if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB && p.format != SANE_FRAME_RED &&
      p.format != SANE_FRAME_GREEN && p.format != SANE_FRAME_BLUE) {
    return false;
  }
  const int64_t octetsUtiles = (static_cast<int64_t>(p.pixels_per_line) * canaux * p.depth + 7) / 8;
  return p.bytes_per_line >= octetsUtiles;
}

}  // namespace

// ---- Settings and devices ----

void FixeReglagesTwain(const ReglagesTwain& reglages) { reglagesCourants = reglages; }

const ReglagesTwain& ReglagesTwainCourants() { return reglagesCourants; }

const std::string& SourceTwainChoisie() { return sourceChoisie; }

bool ListeSourcesTwain(std::vector<SourceTwain>& sources) {
  sources.clear();
  SessionSane session;
  if (!session.ouverte()) {
    AlerteStatut(session.statut(), "sane_init");
    return false;
  }
  const SANE_Device** liste = nullptr;
  const SANE_Status statut = sane_get_devices(&liste, SANE_FALSE);
  if (statut != SANE_STATUS_GOOD) {
    AlerteStatut(statut, "sane_get_devices");
    return false;
  }
  for (const SANE_Device** d = liste; d != nullptr && *d != nullptr; ++d) {
    auto texte = [](const char* t) { return std::string(t != nullptr ? t : ""); };
    sources.push_back({texte((*d)->name), texte((*d)->vendor), texte((*d)->model), texte((*d)->type)});
  }
  TwainDebug("sane_get_devices: %zu devices", sources.size());
  return true;
}

bool DoSelectSourceTwain(const std::string& nom) {
  if (nom.empty()) {
    sourceChoisie.clear();
    TwainDebug("default device chosen");
    return true;
  }
  SessionSane session;
  if (!session.ouverte()) {
    AlerteStatut(session.statut(), "sane_init");
    return false;
  }
  AppareilSane appareil(nom);
  if (appareil.handle() == nullptr) {
    AlerteOuverture(appareil.statut());
    return false;
  }
  sourceChoisie = nom;
  return true;
}

const char* TexteAucunPiloteTwain(int16_t langue) {
  switch (IndexLangue(langue)) {
    case 0:
      return "Kein Twain-Treiber installiert";
    case 2:
      return "Pas de pilote Twain installe";
    default:
      return "No TWAIN driver installed";
  }
}

std::string GetTwainVersion() {
  SessionSane session;
  if (!session.ouverte()) return TexteAucunPiloteTwain(LangueInterface());
  const SANE_Int v = session.version();
  std::string texte = FormatMessage("SANE %d.%d.%d", SANE_VERSION_MAJOR(v), SANE_VERSION_MINOR(v), SANE_VERSION_BUILD(v));
  // The chosen device or $SANE_DEFAULT_DEVICE is described from the list when it is there.
  std::string nom = sourceChoisie.empty() ? EnvironmentValue("SANE_DEFAULT_DEVICE") : sourceChoisie;
  const SANE_Device** liste = nullptr;
  if (sane_get_devices(&liste, SANE_FALSE) != SANE_STATUS_GOOD) liste = nullptr;
  const SANE_Device* decrit = nullptr;
  for (const SANE_Device** d = liste; d != nullptr && *d != nullptr; ++d) {
    if ((nom.empty() && decrit == nullptr) || nom == (*d)->name) decrit = *d;
  }
  if (decrit != nullptr) {
    return texte + FormatMessage(", device %s (%s %s %s)", decrit->name, decrit->vendor, decrit->model, decrit->type);
  }
  return texte + (nom.empty() ? ", no device" : ", device " + nom);
}

// ---- Trace ----

std::string LigneTraceTwain(const std::tm& temps, const std::string& texte) {
  return FormatMessage("%d/%d/%d %02d:%02d:%02d:%s\n", temps.tm_mday, temps.tm_mon + 1, temps.tm_year + 1900,
                       temps.tm_hour, temps.tm_min, temps.tm_sec, texte.c_str());
}

void TwainDebug(const char* format, ...) {
  if (!VeskPref.TwainDebug) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string texte = FormatMessageV(format, arguments);
  va_end(arguments);
  const std::time_t maintenant = std::time(nullptr);
  std::tm temps{};
  localtime_r(&maintenant, &temps);
  const std::string ligne = LigneTraceTwain(temps, texte);
  std::FILE* fichier = OuvreFichierPref(kNomFichierTraceTwain, "a");
  if (fichier == nullptr) return;
  std::fwrite(ligne.data(), 1, ligne.size(), fichier);
  std::fclose(fichier);
}

// ---- Texts ----

std::string TexteConditionTwain(int16_t condition) {
  for (const TexteCondition& t : kTextesConditions) {
    if (t.condition == condition) return t.texte;
  }
  return FormatMessage("Twain illegal error : %d", condition);
}

int16_t ConditionStatutSane(int statut) {
  switch (statut) {
    case SANE_STATUS_GOOD:
    case SANE_STATUS_EOF:
      return TWCC_SUCCESS;
    case SANE_STATUS_UNSUPPORTED:
      return TWCC_BADCAP;
    case SANE_STATUS_DEVICE_BUSY:
      return TWCC_MAXCONNECTIONS;
    case SANE_STATUS_INVAL:
      return TWCC_BADVALUE;
    case SANE_STATUS_IO_ERROR:
      return TWCC_OPERATIONERROR;
    case SANE_STATUS_NO_MEM:
      return TWCC_LOWMEMORY;
    default:
      return -1;
  }
}

std::string TexteErreurSane(int statut) {
  const int16_t condition = ConditionStatutSane(statut);
  if (condition > 0) return TexteConditionTwain(condition);
  return sane_strstatus(static_cast<SANE_Status>(statut));
}

// ---- Acquisition ----

bool GetImageTwain(const char* nom, int16_t& bits, int16_t& dpi) {
  bits = -1;
  dpi = -1;
  TwainDebug("GetImageTwain %s: resolution %d, mode %d, %zu options", nom, reglagesCourants.resolution,
             reglagesCourants.mode, reglagesCourants.options.size());
  if (VeskPref.TwainFileTransfert) TwainDebug("file transfer: the image is read from the device and written here");
  SessionSane session;
  if (!session.ouverte()) {
    AlerteStatut(session.statut(), "sane_init");
    return false;
  }
  const std::string nomAppareil = AppareilParDefaut();
  if (nomAppareil.empty()) return false;
  AppareilSane appareil(nomAppareil);
  if (appareil.handle() == nullptr) {
    AlerteOuverture(appareil.statut());
    return false;
  }
  const SANE_Handle handle = appareil.handle();

  for (const auto& [option, valeur] : reglagesCourants.options) {
    if (!FixeOption(handle, option, valeur)) return false;
  }
  if (!FixeMode(handle, reglagesCourants.mode)) return false;
  if (reglagesCourants.resolution > 0) {
    const SANE_Option_Descriptor* d = nullptr;
    if (OptionResolution(handle, &d) == 0) {
      AlerteCondition(TWCC_BADCAP, "sane_control_option " SANE_NAME_SCAN_RESOLUTION);
      return false;
    }
    if (!FixeOption(handle, d->name, std::to_string(reglagesCourants.resolution))) return false;
  }
  const int16_t dpiAppareil = LitResolution(handle);

  // Every frame: start, parameters, data up to its end.
  std::vector<Trame> trames;
  size_t total = 0;
  for (;;) {
    SANE_Status statut = sane_start(handle);
    TwainDebug("sane_start: %s", sane_strstatus(statut));
    if (statut != SANE_STATUS_GOOD) {
      AlerteStatut(statut, "sane_start");
      return false;
    }
    appareil.FixeDemarre();
    Trame trame;
    statut = sane_get_parameters(handle, &trame.parametres);
    const SANE_Parameters& p = trame.parametres;
    TwainDebug("sane_get_parameters: %s, format %d, last frame %d, %d x %d, depth %d, %d bytes per line",
               sane_strstatus(statut), p.format, p.last_frame, p.pixels_per_line, p.lines, p.depth, p.bytes_per_line);
    if (statut != SANE_STATUS_GOOD) {
      AlerteStatut(statut, "sane_get_parameters");
      return false;
    }
    if (!ParametresLisibles(p)) {
      AlerteCondition(TWCC_BADVALUE, "sane_get_parameters");
      return false;
    }
    statut = LitTrame(handle, trame, total);
    if (statut != SANE_STATUS_EOF) {
      AlerteStatut(statut, "sane_read");
      return false;
    }
    // Only whole rows count; a device that does not know the height gives it by its data.
    int64_t lignes = static_cast<int64_t>(trame.octets.size()) / p.bytes_per_line;
    if (p.lines >= 0) lignes = std::min<int64_t>(lignes, p.lines);
    if (lignes <= 0 || lignes > std::numeric_limits<int16_t>::max()) {
      AlerteCondition(TWCC_BUMMER, "sane_read");
      return false;
    }
    trame.lignes = static_cast<int32_t>(lignes);
    const bool derniere = p.last_frame != SANE_FALSE;
    trames.push_back(std::move(trame));
    if (derniere) break;
    if (trames.size() >= 3) {
      AlerteCondition(TWCC_BADVALUE, "sane_start");
      return false;
    }
  }

  // One grey or RGB frame, or a red, a green and a blue frame of the same width.
  const SANE_Parameters& premier = trames.front().parametres;
  int bitsImage = 0;
  if (trames.size() == 1 && premier.format == SANE_FRAME_GRAY) {
    bitsImage = premier.depth == 1 ? 1 : 8;
  } else if (trames.size() == 1 && premier.format == SANE_FRAME_RGB) {
    bitsImage = 24;
  } else if (trames.size() == 3) {
    std::vector<Trame> rangees(3);
    bool complet = true;
    for (Trame& trame : trames) {
      const int canal = trame.parametres.format - SANE_FRAME_RED;
      if (canal < 0 || canal > 2 || !rangees[canal].octets.empty() ||
          trame.parametres.pixels_per_line != premier.pixels_per_line) {
        complet = false;
        break;
      }
      rangees[canal] = std::move(trame);
    }
    if (!complet) {
      AlerteCondition(TWCC_BADVALUE, "sane_get_parameters");
      return false;
    }
    trames = std::move(rangees);
    bitsImage = 24;
  } else {
    AlerteCondition(TWCC_BADVALUE, "sane_get_parameters");
    return false;
  }
  bits = static_cast<int16_t>(bitsImage);
  dpi = dpiAppareil;
  TwainDebug("image: %d bits per pixel, %d dpi", bits, dpi);
  if (!EcritImageBmp(nom, trames, bitsImage, dpi)) return false;
  resolution = dpi;
  return true;
}

// ---- Reader threads of the backends ----
//
// Some SANE backends (the test device's among them) read the device in a thread they stop with
// pthread_cancel after switching it to asynchronous cancellation. A thread cancelled that way
// while it allocates memory leaves the allocator's lock taken, and the next allocation of any
// thread of the program waits for ever; only a handful of functions may run with asynchronous
// cancellation on. The program's own definition below is found before the C library's by every
// backend it loads (the executables export it, see the engine's build) and turns such requests into
// deferred cancellation: the reader thread then stops at its next read, write or sleep, never
// inside an allocation. Nothing else in the program asks for asynchronous cancellation.
extern "C" __attribute__((visibility("default"))) int pthread_setcanceltype(int type, int* oldtype) {
  using Fonction = int (*)(int, int*);
  static const Fonction systeme = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  if (systeme == nullptr) return ENOSYS;
  return systeme(type == PTHREAD_CANCEL_ASYNCHRONOUS ? PTHREAD_CANCEL_DEFERRED : type, oldtype);
}
