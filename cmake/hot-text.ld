/* GNU ld merges .text.hot into .text: this keeps it an output section of its
   own, as mold does with -z keep-text-section-prefix, so the idle call's warm
   finds the marked code by the section's name. Added to ld's own script. */
SECTIONS
{
  .text.hot : { *(.text.hot .text.hot.*) }
}
INSERT BEFORE .text;
