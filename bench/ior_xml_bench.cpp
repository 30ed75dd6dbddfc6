// What reading a large coefficient grid costs: parseIorXml of a material document whose three
// grids hold 100 x 100 coefficients each, beside the XML library's parse of the same text alone
// (the target: within 3 times it), and beside that parse with the reading of the values texts.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <cstdio>
#include <string>

#include "corelib/string.h"
#include "nodes/spectral/ior_xml.h"

namespace qm::vessa_sdk::ior_xml_bench {
namespace {

constexpr int kRows = 100;
constexpr int kColumns = 100;

std::string gridText() {
    std::string text =
        "<start_wavelength>3.8e-7</start_wavelength>"
        "<end_wavelength>7.8e-7</end_wavelength><num_rows>100</num_rows>"
        "<num_columns>100</num_columns><values>\n";
    char number[32];
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < kColumns; ++j) {
            std::snprintf(number, sizeof number, "%.6f\t", 0.5 + 0.0004 * i - 0.0003 * j);
            text += number;
        }
        text += "\r\n";
    }
    return text + "</values>";
}

const std::string& documentText() {
    static const std::string text = [] {
        const std::string grid = gridText();
        std::string built = "<scenedata><material><specular>\n";
        for (const char* name :
             {"tabulated_external_reflection_coefficient",
              "tabulated_internal_reflection_coefficient", "tabulated_transmission_coefficient"})
            built += std::string("<") + name + ">" + grid + "</" + name + ">\n";
        return built + "</specular></material></scenedata>\n";
    }();
    return text;
}

void BM_ParseIorXmlGrids(benchmark::State& state) {
    const String text(documentText().c_str());
    nodes::ComplexIorInfo record;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nodes::parseIorXml(text, record));
    }
    if (record.transmission.pairs.size() != uint64(kRows * kColumns))
        state.SkipWithError("pairs were lost");
    state.SetItemsProcessed(state.iterations() * 3 * kRows * kColumns);
}
BENCHMARK(BM_ParseIorXmlGrids)->Unit(benchmark::kMicrosecond);

void BM_ParseXmlDocumentAlone(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(doc.Parse(text.c_str(), text.size()));
    }
    state.SetItemsProcessed(state.iterations() * 3 * kRows * kColumns);
}
BENCHMARK(BM_ParseXmlDocumentAlone)->Unit(benchmark::kMicrosecond);

// The library defers the work on element texts (line ends, entities) to their first reading:
// the parse and the reading of every grid's values text, for what of the gap is the library's.
void BM_ParseXmlDocumentAndValuesTexts(benchmark::State& state) {
    const std::string& text = documentText();
    for (auto _ : state) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.Parse(text.c_str(), text.size());
        const tinyxml2::XMLElement* specular = doc.FirstChildElement("scenedata")
                                                   ->FirstChildElement("material")
                                                   ->FirstChildElement("specular");
        for (const tinyxml2::XMLElement* grid = specular->FirstChildElement(); grid;
             grid = grid->NextSiblingElement())
            benchmark::DoNotOptimize(grid->FirstChildElement("values")->GetText());
    }
    state.SetItemsProcessed(state.iterations() * 3 * kRows * kColumns);
}
BENCHMARK(BM_ParseXmlDocumentAndValuesTexts)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::vessa_sdk::ior_xml_bench
