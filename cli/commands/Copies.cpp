// copies: the files of a mod that are byte for byte the base's. They change nothing, but the game
// loads them over every mod before, whose changes to those files they hide.
#include "cli/Command.h"
#include "exchange/Layers.h"
#include "record/Notation.h"

namespace tavo::cli {
namespace {

// Names and values go out whole, their control characters escaped.
constexpr std::size_t kWhole = std::size_t(-1);

class Copies : public Command {
public:
    CLI::App& define(CLI::App& program) override {
        CLI::App* copies =
            program.add_subcommand("copies", "Print the files of MOD that are byte for byte the base's.");
        copies->add_option("BASE", base_, "the base game's folder")->required();
        copies->add_option("MOD", mod_, "the mod's folder")->required();
        return *copies;
    }

    int run(Streams io) override {
        const exchange::LayerSet set = exchange::readLayers(base_, {mod_}, io.files);
        Faults faults(io);
        for (const std::string& fault : set.faults) faults.add(fault, kFileFailed);
        faults.sayHowManyMore();
        for (const exchange::LayerFile& file : set.files) {
            if (!file.isCopy(1)) continue;
            io.out << escapedText(file.names[1], kWhole) << '\n';
            io.out.maybeFlush();
        }
        return finish(io, faults.status());
    }

private:
    std::string base_, mod_;
};

}  // namespace

std::unique_ptr<Command> copiesCommand() { return std::make_unique<Copies>(); }

}  // namespace tavo::cli
