/*
 * Builds small Sxf score texts from nested blocks and runs them through the exported converter.
 * Note blocks go into a measure body, measures into a staff and the staff into a document. Each
 * block opens with a "Debut" word and closes with the matching "Fin" word carrying the same
 * number, one tag per line, indented by tabs to its depth. ConvertText writes the text into a test
 * folder of its own, converts it and reads the output back.
 */
#include "SxfTestSupport.h"

#include "scorebridge/Scorebridge.h"
#include "support/TestSupport.h"

std::string SxfNote(int number, long duration, long start, int line, const std::vector<std::string>& extra) {
  std::string text = "\n\t \t \t DebutNote " + std::to_string(number) + " \n\t \t \t \t DureeNote " + std::to_string(duration) +
                     " \n\t \t \t \t PosNote " + std::to_string(start) + " \n\t \t \t \t Interligne " + std::to_string(line) + " ";
  // Each extra tag gets its own line at note-field depth, after Interligne and before PosMesure.
  for (const std::string& tag : extra) text += "\n\t \t \t \t " + tag + " ";
  return text + "\n\t \t \t \t PosMesure 0 \n\t \t \t FinNote " + std::to_string(number) + " ";
}

std::string SxfMeasure(int number, const std::string& body) {
  return "\n\t \t DebutMesure " + std::to_string(number) + " \n\t \t \t Taille 20.000 " + body + "\n\t \t FinMesure " +
         std::to_string(number) + " ";
}

std::string SxfStaff(int number, const std::string& clef, const std::string& measures) {
  // HauteurPortee, Accolade and NbMesures are fixed here, whatever measures are passed in.
  return "\n\t DebutPortee " + std::to_string(number) + " \n\t \t HauteurPortee 40.000 \n\t \t Type " + clef +
         " \n\t \t Accolade 0 \n\t \t NbMesures 1 " + measures + "\n\t FinPortee " + std::to_string(number) + " ";
}

std::string SxfDocument(const std::string& staves, int key, int time) {
  return "Orvella Music File\n Orvella Scan tests\n \nDebutDocument \n\t NomDocument \"test\" \n\t Tonalite " +
         std::to_string(key) + " \n\t DivTemp " + std::to_string(time) + " \n\t NbPortees 1 " + staves + "\nFinDocument \n";
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes after the end of each match, so "aaa" holds "aa" once.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

int ConvertText(const std::string& sxf, std::string& xml, const std::string& name) {
  const std::string folder = MakeTestFolder("convert-" + name);
  const std::string in = folder + "/" + name + ".sxf";
  const std::string out = folder + "/" + name + ".musicxml";
  // The output is read even when conversion fails, so callers must check the returned code as well
  // as the text.
  WriteWholeFile(in, sxf);
  const int result = Scorebridge(in.c_str(), out.c_str());
  xml = ReadWholeFile(out);
  return result;
}
