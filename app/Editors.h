// The editors this program offers.
#pragma once

namespace tavo {

class Program;

void addEditors(Program& program);

}  // namespace tavo
