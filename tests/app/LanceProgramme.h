// Runs the program as a user would, through the shell, for the command tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

struct Sortie {
  int code = -1;
  std::string texte;
};

/// Runs the program with `arguments` (already quoted for the shell), with `environnement` (shell
/// assignments) before it. The text is stdout, or with `erreursSeules` stderr alone.
inline Sortie Lance(const std::string& arguments, const std::string& environnement = "", bool erreursSeules = false) {
  Sortie sortie;
  const std::string redirection = erreursSeules ? " 2>&1 >/dev/null" : " 2>/dev/null";
  const std::string commande = environnement + "'" + ORVELLA_PROGRAM + "' " + arguments + redirection;
  FILE* tube = popen(commande.c_str(), "r");
  if (tube == nullptr) return sortie;
  char tampon[4096];
  size_t lu = 0;
  while ((lu = std::fread(tampon, 1, sizeof tampon, tube)) > 0) sortie.texte.append(tampon, lu);
  const int statut = pclose(tube);
  sortie.code = WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
  return sortie;
}
