// A file of its own: a program with its own main that links the test support
// library gets the list without the tests' main.

// Fontconfig, Pango and the libraries under them keep their caches for the
// life of the process; FluidSynth, the import tests' peer, loses a block when
// it refuses a damaged SoundFont; amsynth, the idle test's peer, keeps what
// its instances made after they close. Weak, so that a test binary may still
// give a list of its own.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango\nleak:libharfbuzz\nleak:libglib\nleak:libcairo\nleak:libfluidsynth.so\nleak:amsynth_vst.so\n";
}
