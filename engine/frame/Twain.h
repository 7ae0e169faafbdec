// Scanner acquisition through SANE: one image from a scanner device into a BMP file, the
// resolution of the last scanned page, the choice of the device, the trace file and the error
// texts.
//
// Public functions:
//   acquisition:  GetImageTwain, FixeReglagesTwain, ReglagesTwainCourants, GetScannedPageResolution
//   devices:      ListeSourcesTwain, DoSelectSourceTwain, SourceTwainChoisie, GetTwainVersion
//   trace:        TwainDebug, LigneTraceTwain
//   texts:        TexteConditionTwain, ConditionStatutSane, TexteErreurSane, TexteAucunPiloteTwain
//
// Every acquisition opens the SANE library and the device and closes both again on every path
// (sane_cancel, sane_close, sane_exit), so nothing stays open between scans. The image arrives as
// SANE frames (grey, RGB, or three single-colour frames) and is written as an uncompressed BMP
// file with rows stored bottom row first: 1 bit per pixel for line art (colour table white, black),
// 8 bits for grey (a 256-grey colour table), 24 bits for colour. 16-bit samples keep their high
// byte. The file is written whole to a temporary name beside it and renamed, so a failed scan
// leaves no partial image.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// Resolution of the last scanned page in dots per inch; -1 while no page was scanned.
extern int16_t resolution;

/// The resolution of the last scanned page (-1 when none).
int16_t GetScannedPageResolution();

/// Trace file, in the preferences folder, written while the preference TwainDebug is set.
inline constexpr const char* kNomFichierTraceTwain = "DebugTwain.txt";

/// Condition codes of a failed acquisition step. Their texts are those of TexteConditionTwain.
enum ConditionTwain : int16_t {
  TWCC_SUCCESS = 0,
  TWCC_BUMMER = 1,          // failure due to unknown causes
  TWCC_LOWMEMORY = 2,
  TWCC_NODS = 3,            // no such device
  TWCC_MAXCONNECTIONS = 4,  // the device is busy
  TWCC_OPERATIONERROR = 5,  // the device reported an error
  TWCC_BADCAP = 6,          // the device has no such setting
  TWCC_BADPROTOCOL = 9,
  TWCC_BADVALUE = 10,       // the device cannot comply with a setting
  TWCC_SEQERROR = 11,
  TWCC_BADDEST = 12,
};

/// Colour mode asked of the device.
enum ModeTwain : int16_t {
  MODE_TWAIN_DEFAUT = 0,   // the device's own setting
  MODE_TWAIN_TRAIT = 1,    // line art, 1 bit per pixel
  MODE_TWAIN_GRIS = 2,     // grey, 8 bits per pixel
  MODE_TWAIN_COULEUR = 3,  // colour, 24 bits per pixel
};

/// What the next acquisitions ask of the device.
struct ReglagesTwain {
  /// Resolution in dots per inch; 0 keeps the device's own.
  int16_t resolution = 0;
  ModeTwain mode = MODE_TWAIN_DEFAUT;
  /// Further device options by their SANE names, set first and in order: numbers for numeric
  /// options, "yes"/"no" for switches, a text for text options.
  std::vector<std::pair<std::string, std::string>> options;
  /// Polled while the image arrives; true cancels the scan.
  std::function<bool()> interrompt;
};

/// Sets what the next acquisitions ask of the device.
void FixeReglagesTwain(const ReglagesTwain& reglages);
const ReglagesTwain& ReglagesTwainCourants();

/// One acquisition of one image into the BMP file `nom` (relative to the current folder, or
/// absolute): opens the chosen device (DoSelectSourceTwain; otherwise $SANE_DEFAULT_DEVICE, otherwise
/// the first device found), sets the options, mode and resolution asked, scans, reads every frame
/// and writes the file. A failed step shows its text ("%s\r[%s]" with the step's SANE function); a
/// cancelled scan shows nothing. `bits` receives the bits per pixel of the image (1, 8 or 24; -1
/// when the image parameters could not be read) and `dpi` the device's resolution (-1 when it has
/// none), which also becomes `resolution` when the image is written.
/// \return true when the file holds the image; false leaves an existing file as it was.
bool GetImageTwain(const char* nom, int16_t& bits, int16_t& dpi);

/// A scanner device as SANE lists it.
struct SourceTwain {
  std::string nom;
  std::string fabricant;
  std::string modele;
  std::string type;
};

/// The devices SANE finds. \return false, after the alert, when SANE cannot be started.
bool ListeSourcesTwain(std::vector<SourceTwain>& sources);

/// Chooses the device of the next acquisitions ("" goes back to the default device). The device
/// is opened once to check it. \return false, after the alert, when it cannot be opened; the
/// choice is then unchanged.
bool DoSelectSourceTwain(const std::string& nom);
/// The device chosen by DoSelectSourceTwain ("" for the default device).
const std::string& SourceTwainChoisie();

/// The SANE version and the default device ("SANE 1.1.1, device test:0 (Noname frontend-tester
/// virtual device)"), or TexteAucunPiloteTwain in the interface language when SANE cannot be
/// started.
std::string GetTwainVersion();
/// "Kein Twain-Treiber installiert" (0), "Pas de pilote Twain installe" (3), otherwise
/// "No TWAIN driver installed".
const char* TexteAucunPiloteTwain(int16_t langue);

/// When the preference TwainDebug is set, appends to the trace file the line LigneTraceTwain of
/// the local time and the formatted text.
void TwainDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// "%d/%d/%d %02d:%02d:%02d:%s\n" with the day, month, year, hours, minutes, seconds and `texte`.
std::string LigneTraceTwain(const std::tm& temps, const std::string& texte);

/// Text of a condition code; "Twain illegal error : %d" for 7, 8, and codes outside the table.
std::string TexteConditionTwain(int16_t condition);
/// The condition code a SANE status stands for; TWCC_SUCCESS for a status that is no failure
/// (good, end of data) and -1 for one no condition code stands for (cancelled, jammed, no
/// document, cover open, access denied).
int16_t ConditionStatutSane(int statut);
/// Text of a failed SANE status: the text of its condition code, or SANE's own text.
std::string TexteErreurSane(int statut);
