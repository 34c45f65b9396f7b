#include "platform/pages/PageCommand.h"

#include <filesystem>
#include <map>
#include <vector>

std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

namespace {

// The steps the page's command runs, first to last, and the source page they start from.
struct TRecipe {
  std::vector<const TStep*> Steps;
  const TPageRecord* Source;
};

TRecipe RecipeOf(const TPageRecord& page) {
  TRecipe recipe{{}, &page};
  for (; recipe.Source->Step; recipe.Source = recipe.Source->Input.get())
    recipe.Steps.insert(recipe.Steps.begin(), &*recipe.Source->Step);
  return recipe;
}

std::string StepNameWord(const TStep& step) {
  if (const auto* filter = std::get_if<TFilterStep>(&step)) {
    // Built by appends: gcc 12 warns falsely on chained operator+.
    const std::string n = std::to_string(filter->Matrix.Size());
    std::string word = "filter-";
    word += FilterTypeStepWord(filter->Type);
    word += '-';
    word += n;
    word += 'x';
    word += n;
    return word;
  }
  const std::string word = StepWord(step);
  return word.substr(0, word.find(':'));
}

}  // namespace

std::optional<std::string> RebuildCommand(const TPageRecord& page, std::string_view outFile) {
  const TRecipe recipe = RecipeOf(page);
  if (recipe.Steps.empty() || recipe.Source->FileName.empty()) return std::nullopt;
  const std::string source = std::filesystem::absolute(recipe.Source->FileName).string();
  std::string command = "dipdesk-cli run " + ShellQuoted(source) + ' ' + ShellQuoted(outFile);
  // Step words need no quoting (Recipe.h).
  for (const TStep* step : recipe.Steps) command += ' ' + StepWord(*step);
  return command;
}

std::string PageFileStem(const TPageRecord& page) {
  const TRecipe recipe = RecipeOf(page);
  if (recipe.Steps.empty()) return "source";
  std::string stem;
  for (const TStep* step : recipe.Steps) {
    if (!stem.empty()) stem += '-';
    stem += StepNameWord(*step);
  }
  return stem;
}

std::vector<std::string> PageFileStems(std::span<const TPageRecord* const> pages) {
  std::vector<std::string> stems;
  std::map<std::string, int> taken;  // how many pages have had each stem
  for (const TPageRecord* page : pages) {
    std::string stem = PageFileStem(*page);
    // A step word never ends in "-" and a number, so a numbered stem meets no plain one.
    if (const int earlier = taken[stem]++; earlier > 0) stem += '-' + std::to_string(earlier + 1);
    stems.push_back(std::move(stem));
  }
  return stems;
}
