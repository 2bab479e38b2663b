#include "quodmerge/po_box_labels.h"

#include <algorithm>
#include <iterator>

namespace quodmerge {
namespace {

struct PoBoxLabelEntry {
  std::string_view region;
  std::string_view label;
};

// From the posts' own addressing guides, as the Universal Postal Union's
// "Postal addressing systems" (www.upu.int) reproduce them, and the posts'
// sites: Deutsche Post, Post CH and Österreichische Post ("Postfach"), La
// Poste ("BP", boîte postale; "CP" case postale in French Switzerland is
// not told apart from the German), Correos ("Apartado"), Poste Italiane
// ("Casella Postale"), PostNL ("Postbus"), bpost ("Postbus"/"BP": "BP"
// kept, as the French form is the one in use abroad), Correios ("Caixa
// Postal"), CTT ("Apartado"), PostNord ("Box", "Postboks"), Posti ("PL"),
// Poczta Polska ("Skrytka pocztowa"), Correos de México ("Apartado
// Postal"). Sorted by region.
constexpr PoBoxLabelEntry kLabels[] = {
    {"AR", "Casilla de Correo"},
    {"AT", "Postfach"},
    {"BE", "BP"},
    {"BR", "Caixa Postal"},
    {"CH", "Postfach"},
    {"CL", "Casilla"},
    {"DE", "Postfach"},
    {"DK", "Postboks"},
    {"ES", "Apartado"},
    {"FI", "PL"},
    {"FR", "BP"},
    {"IT", "Casella Postale"},
    {"LI", "Postfach"},
    {"LU", "BP"},
    {"MX", "Apartado Postal"},
    {"NL", "Postbus"},
    {"NO", "Postboks"},
    {"PL", "Skrytka pocztowa"},
    {"PT", "Apartado"},
    {"SE", "Box"},
};

constexpr std::string_view kEnglish = "PO Box";

}  // namespace

std::string_view PoBoxLabel(std::string_view region) {
  const auto found = std::lower_bound(std::begin(kLabels), std::end(kLabels), region,
                                      [](const PoBoxLabelEntry& e, std::string_view r) { return e.region < r; });
  return found != std::end(kLabels) && found->region == region ? found->label : kEnglish;
}

}  // namespace quodmerge
